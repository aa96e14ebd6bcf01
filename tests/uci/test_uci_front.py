"""Start-up, the command loop, "uci", options and positions through the real binary."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import (BITS, EDITION, Engine, EngineError, expected_product_line, replies, run,  # noqa: E402
                        startup_length)

HERE = os.path.dirname(os.path.abspath(__file__))
HASH_LINE = re.compile(r"^info string (\d+) MB (Large Page )?Hash$")


class StartUp(unittest.TestCase):
    def test_banner_thread_and_hash_lines_come_first(self):
        lines, _, rc = run(["quit"])
        self.assertEqual(rc, 0)
        self.assertEqual(lines[0], expected_product_line())
        self.assertTrue(lines[1].startswith("Copyright (C) 2016 "), lines[1])
        self.assertEqual(lines[2], "")
        # On a machine with several NUMA nodes the NUMA report comes before the thread line.
        self.assertEqual(lines[-2], "info string 1 thread used")
        self.assertRegex(lines[-1], HASH_LINE)
        self.assertEqual(HASH_LINE.match(lines[-1]).group(1), "128")

    def test_end_of_input_counts_as_quit(self):
        lines, _, rc = run([], stdin_text="isready\n")
        self.assertEqual(rc, 0)
        self.assertEqual(lines[startup_length(lines):], ["readyok"])

    def test_command_line_runs_one_command_and_exits(self):
        # stdin stays open and empty: the engine must not read it.
        lines, _, rc = run([], args=["isready"], stdin_text="uci\n")
        self.assertEqual(rc, 0)
        self.assertEqual(lines[startup_length(lines):], ["readyok"])
        lines, _, rc = run([], args=["go", "depth", "1"])
        self.assertEqual(rc, 0)
        self.assertRegex(lines[-1], r"^bestmove [a-h][1-8][a-h][1-8]$")
        lines, _, rc = run([], args=["foo", "bar"])
        self.assertEqual(rc, 0)
        self.assertEqual(lines[startup_length(lines):], ['info string Unknown UCI command "foo bar"'])

    def test_table_is_resident_when_ready_answers(self):
        # No search pays for faulting the table in: it is mapped by the time "readyok" comes, at
        # start-up and after a new size (sizes in MB; the resident set also holds everything else).
        engine = Engine("startup")
        try:
            for size in (None, 256):
                if size:
                    engine.send("setoption name Hash value %d" % size)
                engine.sync()
                with open("/proc/%d/status" % engine.proc.pid) as status:
                    rss_kb = int(next(l for l in status if l.startswith("VmRSS:")).split()[1])
                self.assertGreaterEqual(rss_kb, (size or 128) * 1024, size)
        finally:
            engine.quit()


class Dialogue(unittest.TestCase):
    def test_uci_reply_matches_golden_listing(self):
        out = replies(["uci"])
        self.assertEqual(out[0], "id name " + expected_product_line())
        self.assertEqual(out[1], "id author The Talvero developers")
        self.assertEqual(out[-1], "uciok")
        with open(os.path.join(HERE, "uci_options_%s_%s.txt" % (EDITION, BITS))) as f:
            golden = f.read().split("\n")[:-1]
        self.assertEqual(out[2:-1], golden)
        self.assertEqual(len(golden), {("quorel", "64"): 27, ("quorel", "32"): 25}.get((EDITION, BITS), 23))

    def test_blank_lines_carriage_returns_and_unknown_commands(self):
        out = replies(["", " \t ", "stop", "ponderhit", "ucinewgame", "isready\r", "  isready\t", "foo  bar ",
                       "Isready", "quit now"])
        self.assertEqual(out, ["readyok", "readyok", 'info string Unknown UCI command "foo  bar"',
                               'info string Unknown UCI command "Isready"'])

    def test_echoes_show_control_bytes_as_escapes(self):
        # A reader that ends lines at a carriage return must not meet a line the engine never wrote.
        cases = [
            ("foo\rbestmove e2e4", 'info string Unknown UCI command "foo\\rbestmove e2e4"'),
            ("x\0y\0", 'info string Unknown UCI command "x\\x00y\\x00"'),
            ("\0", 'info string Unknown UCI command "\\x00"'),
            # A typed escape is told from the byte it spells.
            ("foo\\x00", 'info string Unknown UCI command "foo\\\\x00"'),
            ("foo\0", 'info string Unknown UCI command "foo\\x00"'),
            ("a\tb\x01\x1b[2J\x7f", 'info string Unknown UCI command "a\\tb\\x01\\x1b[2J\\x7f"'),
            ("caf\u00e9 \u2192", 'info string Unknown UCI command "caf\u00e9 \u2192"'),  # UTF-8 stays
            ("set Foo\x01 1", 'info string Unknown UCI option "Foo\\x01"'),
            # Inside a line a carriage return parts words as a blank does.
            ("setoption name Foo\rreadyok value 1", 'info string Unknown UCI option "Foo readyok"'),
            ("setoption name A\0B value 1", 'info string Unknown UCI option "A\\x00B"'),
        ]
        lines, _, rc = run([], stdin_text="".join(c + "\n" for c, _ in cases))
        self.assertEqual(rc, 0)
        self.assertEqual(lines[startup_length(lines):], [echo for _, echo in cases])
        self.assertFalse([l for l in lines if re.search(r"[\x00-\x1f\x7f]", l)], lines)

    def test_lp_exists_only_in_the_quorel_edition(self):
        out = replies(["lp"])
        if EDITION == "quorel":
            self.assertEqual(out[0], "Large Page Test")
            self.assertEqual(out[1], "=" * 31)
        else:
            self.assertEqual(out, ['info string Unknown UCI command "lp"'])

    def test_option_assignments_through_the_hash_handler(self):
        # (commands, sizes printed): the handler runs only for accepted values, and a request for
        # the current size prints nothing.
        cases = [
            (["setoption name Hash value 64"], ["64"]),
            (["setoption name hash value 32"], ["32"]),
            (["setoption name HASH value abc"], []),
            (["setoption name Hash value 16MB"], ["16"]),
            (["setoption name Hash value 0"], []),
            (["setoption name Hash value -5"], []),
            (["setoption name Hash value 999999"], []),
            (["setoption name Hash value 99999999999"], []),
            (["setoption name Hash"], []),
            (["setoption name Hash value"], []),
            (["set hash 8"], ["8"]),
            (["set Hash"], []),
            (["set hash 8", "setoption name Hash value 8", "setoption name Hash value 9"], ["8"]),
        ]
        for commands, sizes in cases:
            with self.subTest(commands=commands):
                out = replies(commands + ["isready"])
                self.assertEqual([l.replace("Large Page ", "") for l in out[:-1]],
                                 ["info string %s MB Hash" % s for s in sizes])
                self.assertEqual(out[-1], "readyok")

    def test_unknown_option_names(self):
        cases = [("setoption name Foo value 1", "Foo"), ("setoption name Foo  Bar", "Foo Bar"),
                 ("set Clear Hash", "Clear"), ("setoption name Hashx value 64", "Hashx")]
        if EDITION != "quorel":
            cases.append(("setoption name NalimovPath value x", "NalimovPath"))
        if EDITION != "quorel" or BITS != "64":
            cases.append(("setoption name NUMA Enabled value false", "NUMA Enabled"))
        for command, name in cases:
            with self.subTest(command=command):
                self.assertEqual(replies([command]), ['info string Unknown UCI option "%s"' % name])


class Positions(unittest.TestCase):
    def probe(self, position_line, move):
        """bestmove for a search restricted to one move: that move when it is legal where the line leads."""
        out = replies([position_line, "go depth 1 searchmoves " + move, "isready"])
        best = [l for l in out if l.startswith("bestmove ")]
        return out, best[0].split()[1] if best else None

    def test_moves_are_played_and_stop_at_the_first_bad_one(self):
        cases = [
            ("position startpos moves e2e4", "e7e5"),
            ("position startpos e2e4 e7e5", "e2e4"),          # "e2e4" stands where "moves" belongs
            ("position startpos moves e2e4 e9e5 g1f3", "e7e5"),  # list ends at e9e5
            ("position startpos moves e2e4 e7e5 g1f3", "b8c6"),
            ("position startpos moves e2e4 E7E5", "e7e5"),
            ("position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8N", "g7f7"),
            ("position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8Q", "g7h6"),
        ]
        for line, move in cases:
            with self.subTest(line=line):
                out, best = self.probe(line, move)
                self.assertEqual(best, move, out)
                self.assertFalse(any(l.startswith("Invalid") for l in out))

    def test_move_lists_longer_than_the_ply_stack(self):
        line = "position startpos moves" + " g1f3 g8f6 f3g1 f6g8" * 400 + " e2e4"
        out, best = self.probe(line, "e7e5")
        self.assertEqual(best, "e7e5", out)

    def test_position_with_other_first_word_changes_nothing(self):
        out = replies(["position startpos moves e2e4", "position foo", "position", "go depth 1 searchmoves e7e5",
                       "isready"])
        self.assertEqual([l for l in out if l.startswith("bestmove")], ["bestmove e7e5"])

    def test_invalid_positions_revert_and_play_the_moves_from_the_start(self):
        cases = [
            ("rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w - - 0 1", "Exactly one white king required"),
            ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w - - 0 1", "Exactly one white king required"),
            ("rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "Exactly one black king required"),
            ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w - - 0 1", "Exactly one white king required"),
            ("4k3/8/8/8/8/N7/PPPPPPPP/NNNNKNNN w - - 0 1", "Too many white pieces"),
            ("nnnnknnn/pppppppp/n7/8/8/8/8/4K3 w - - 0 1", "Too many black pieces"),
            ("4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "Too many white pawns"),
            ("4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "Too many black pawns"),
            ("4k3/8/8/8/8/Q7/QQPPPPPP/Q3K3 w - - 0 1", "Too many white queens"),
            ("q3k3/qqpppppp/q7/8/8/8/8/4K3 w - - 0 1", "Too many black queens"),
            ("4k3/8/8/8/8/R7/RRRPPPPP/RR2K3 w - - 0 1", "Too many white rooks"),
            ("rr2k3/rrrppppp/r7/8/8/8/8/4K3 w - - 0 1", "Too many black rooks"),
            ("4k3/8/8/8/8/B7/BBBPPPPP/BB2K3 w - - 0 1", "Too many white bishops"),
            ("bb2k3/bbbppppp/b7/8/8/8/8/4K3 w - - 0 1", "Too many black bishops"),
            ("4k3/8/8/8/8/N7/NNNPPPPP/NN2K3 w - - 0 1", "Too many white knights"),
            ("nn2k3/nnnppppp/n7/8/8/8/8/4K3 w - - 0 1", "Too many black knights"),
            ("4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "Pawn at rank 1 or 8"),
            ("p3k3/8/8/8/8/8/8/4K3 w - - 0 1", "Pawn at rank 1 or 8"),
        ]
        for fen, message in cases:
            with self.subTest(fen=fen):
                out, best = self.probe("position fen %s moves e2e4 e7e5 g1f3" % fen, "b8c6")
                self.assertEqual(out[:2], ["Invalid position: " + message, "Reverting to starting position"])
                self.assertEqual(best, "b8c6", out)

    def test_check_values_true_and_false_in_any_letter_case(self):
        # Castling is written as the king taking its rook only in Chess960.
        probe = ["position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "go depth 1 searchmoves e1g1 e1h1", "isready"]
        cases = [(["TRUE"], "e1h1"), (["True"], "e1h1"), (["true", "FALSE"], "e1g1"), (["true", "False"], "e1g1"),
                 (["true", "Yes"], "e1h1")]  # "Yes" is refused and changes nothing
        for values, castling in cases:
            with self.subTest(values=values):
                out = replies(["setoption name UCI_Chess960 value " + v for v in values] + probe)
                self.assertIn("bestmove " + castling, out)

    def test_quit_ends_the_loop(self):
        lines, _, rc = run(["go depth 1", "quit", "isready"])
        self.assertEqual(rc, 0)
        self.assertNotIn("readyok", lines)


class GoLimits(unittest.TestCase):
    def test_node_limit_reads_all_64_bits_and_the_others_32(self):
        cases = [
            # (go line, what the deepest iteration must satisfy)
            ("go nodes 18446744073709551615 depth 3", lambda d: d == 3),
            ("go depth 3 nodes 18446744073709551617", lambda d: d == 3),  # too large: no limit, not 1 node
            ("go nodes 30000 depth 4294967299", lambda d: d > 3),  # too large: no depth limit, not 3
        ]
        for go, deepest in cases:
            with self.subTest(go=go):
                # A fresh engine each time: a misread line leaves an endless search behind.
                engine = Engine("go")
                try:
                    engine.handshake([("Hash", 8)])
                    engine.send("position startpos")
                    engine.send(go)
                    _, _, _, infos = engine.wait_bestmove(20)
                except EngineError as e:
                    self.fail(str(e))
                finally:
                    engine.close()
                depths = [int(l.split()[4]) for l in infos if l.startswith("info multipv")]
                self.assertTrue(depths and deepest(max(depths)), infos)


if __name__ == "__main__":
    unittest.main()
