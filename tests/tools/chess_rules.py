"""A small, independent chess rules model (standard and Chess960) used to referee engine games.

Moves use UCI text; in Chess960 mode castling is written as the king moving to its own rook's square.
"""

FILES = "abcdefgh"
KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]
STANDARD_START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def sq_text(sq):
    return FILES[sq % 8] + str(sq // 8 + 1)


def text_sq(t):
    return FILES.index(t[0]) + 8 * (int(t[1]) - 1)


def colour_of(piece):
    return 0 if piece.isupper() else 1


class Board:
    def __init__(self, fen=STANDARD_START, chess960=False):
        self.chess960 = chess960
        parts = fen.split()
        self.squares = [None] * 64
        sq = 56
        for ch in parts[0]:
            if ch == "/":
                sq -= 16
            elif ch.isdigit():
                sq += int(ch)
            else:
                self.squares[sq] = ch
                sq += 1
        self.side = 0 if parts[1] == "w" else 1
        self.rights = set()  # rook squares that may still castle
        for ch in parts[2] if len(parts) > 2 else "-":
            if ch == "-":
                continue
            c = 0 if ch.isupper() else 1
            rook = "R" if c == 0 else "r"
            base = 56 * c
            up = ch.upper()
            if up == "K":
                files = range(7, -1, -1)
            elif up == "Q":
                files = range(8)
            else:
                files = [FILES.index(up.lower())]
            for f in files:
                if self.squares[base + f] == rook:
                    self.rights.add(base + f)
                    break
        self.ep = None if len(parts) < 4 or parts[3] == "-" else text_sq(parts[3])
        self.halfmove = int(parts[4]) if len(parts) > 4 else 0
        self.history = [self.key()]

    def copy(self):
        other = Board.__new__(Board)
        other.chess960 = self.chess960
        other.squares = list(self.squares)
        other.side = self.side
        other.rights = set(self.rights)
        other.ep = self.ep
        other.halfmove = self.halfmove
        other.history = list(self.history)
        return other

    def key(self):
        return (tuple(self.squares), self.side, frozenset(self.rights), self.ep_key())

    def ep_key(self):
        # The en-passant square counts for repetition only when a capture there is possible at all.
        if self.ep is None:
            return None
        pawn = "P" if self.side == 0 else "p"
        f, r = self.ep % 8, self.ep // 8
        back = -1 if self.side == 0 else 1
        for df in (-1, 1):
            if 0 <= f + df < 8 and self.squares[(r + back) * 8 + f + df] == pawn:
                return self.ep
        return None

    def king_square(self, c):
        k = "K" if c == 0 else "k"
        return self.squares.index(k)

    def attacked(self, sq, by):
        f, r = sq % 8, sq // 8
        sqs = self.squares

        def piece_at(ff, rr):
            return sqs[rr * 8 + ff] if 0 <= ff < 8 and 0 <= rr < 8 else None

        pawn_rank = r - 1 if by == 0 else r + 1
        pawn = "P" if by == 0 else "p"
        for df in (-1, 1):
            if piece_at(f + df, pawn_rank) == pawn:
                return True
        knight, king = ("N", "K") if by == 0 else ("n", "k")
        for df, dr in KNIGHT_STEPS:
            if piece_at(f + df, r + dr) == knight:
                return True
        for df, dr in KING_STEPS:
            if piece_at(f + df, r + dr) == king:
                return True
        for dirs, kinds in ((ROOK_DIRS, "RQ"), (BISHOP_DIRS, "BQ")):
            targets = kinds if by == 0 else kinds.lower()
            for df, dr in dirs:
                ff, rr = f + df, r + dr
                while 0 <= ff < 8 and 0 <= rr < 8:
                    p = sqs[rr * 8 + ff]
                    if p is not None:
                        if p in targets:
                            return True
                        break
                    ff += df
                    rr += dr
        return False

    def in_check(self, c=None):
        c = self.side if c is None else c
        return self.attacked(self.king_square(c), 1 - c)

    def pseudo_moves(self):
        """Yields (text, from, to, promo, kind); kind is '', 'ep', 'double' or 'castle'."""
        c = self.side
        sqs = self.squares
        for sq in range(64):
            p = sqs[sq]
            if p is None or colour_of(p) != c:
                continue
            f, r = sq % 8, sq // 8
            kind = p.upper()
            if kind == "P":
                step = 1 if c == 0 else -1
                last = 7 if c == 0 else 0
                start = 1 if c == 0 else 6
                targets = []
                fwd = sq + 8 * step
                if sqs[fwd] is None:
                    targets.append((fwd, ""))
                    if r == start and sqs[fwd + 8 * step] is None:
                        targets.append((fwd + 8 * step, "double"))
                for df in (-1, 1):
                    if 0 <= f + df < 8:
                        t = fwd + df
                        if sqs[t] is not None and colour_of(sqs[t]) != c:
                            targets.append((t, ""))
                        elif t == self.ep:
                            targets.append((t, "ep"))
                for t, k in targets:
                    if t // 8 == last:
                        for promo in "qrbn":
                            yield (sq_text(sq) + sq_text(t) + promo, sq, t, promo, "")
                    else:
                        yield (sq_text(sq) + sq_text(t), sq, t, "", k)
                continue
            if kind in "NK":
                steps = KNIGHT_STEPS if kind == "N" else KING_STEPS
                for df, dr in steps:
                    ff, rr = f + df, r + dr
                    if 0 <= ff < 8 and 0 <= rr < 8:
                        t = rr * 8 + ff
                        if sqs[t] is None or colour_of(sqs[t]) != c:
                            yield (sq_text(sq) + sq_text(t), sq, t, "", "")
            else:
                dirs = {"R": ROOK_DIRS, "B": BISHOP_DIRS, "Q": ROOK_DIRS + BISHOP_DIRS}[kind]
                for df, dr in dirs:
                    ff, rr = f + df, r + dr
                    while 0 <= ff < 8 and 0 <= rr < 8:
                        t = rr * 8 + ff
                        if sqs[t] is not None:
                            if colour_of(sqs[t]) != c:
                                yield (sq_text(sq) + sq_text(t), sq, t, "", "")
                            break
                        yield (sq_text(sq) + sq_text(t), sq, t, "", "")
                        ff += df
                        rr += dr
        yield from self.castling_moves()

    def castling_moves(self):
        c = self.side
        base = 56 * c
        k = self.king_square(c)
        if k // 8 != c * 7 or self.in_check():
            return
        for rook in sorted(self.rights):
            if rook // 8 != c * 7:
                continue
            king_side = rook > k
            kdest = base + (6 if king_side else 2)
            rdest = base + (5 if king_side else 3)
            span = set(range(min(k, kdest), max(k, kdest) + 1)) | set(range(min(rook, rdest), max(rook, rdest) + 1))
            if any(self.squares[s] is not None for s in span - {k, rook}):
                continue
            if any(self.attacked(s, 1 - c) for s in range(min(k, kdest), max(k, kdest) + 1)):
                continue
            text = sq_text(k) + (sq_text(rook) if self.chess960 else sq_text(kdest))
            yield (text, k, rook, "", "castle")

    def apply(self, mv):
        text, frm, to, promo, kind = mv
        sqs = self.squares
        c = self.side
        piece = sqs[frm]
        undo = (list(sqs), self.side, set(self.rights), self.ep, self.halfmove)
        capture = sqs[to] is not None and kind != "castle"
        self.ep = None
        if kind == "castle":
            base = 56 * c
            king_side = to > frm
            sqs[frm] = None
            sqs[to] = None
            sqs[base + (6 if king_side else 2)] = "K" if c == 0 else "k"
            sqs[base + (5 if king_side else 3)] = "R" if c == 0 else "r"
        else:
            if kind == "ep":
                sqs[to - 8 if c == 0 else to + 8] = None
                capture = True
            sqs[to] = piece
            sqs[frm] = None
            if promo:
                sqs[to] = promo.upper() if c == 0 else promo
            if kind == "double":
                self.ep = (frm + to) // 2
        if piece.upper() == "K":
            self.rights = {r for r in self.rights if r // 8 != c * 7}
        self.rights.discard(frm)
        self.rights.discard(to)
        self.halfmove = 0 if capture or piece.upper() == "P" else self.halfmove + 1
        self.side = 1 - c
        return undo

    def restore(self, undo):
        self.squares, self.side, self.rights, self.ep, self.halfmove = undo[0], undo[1], undo[2], undo[3], undo[4]

    def legal_moves(self):
        result = {}
        for mv in list(self.pseudo_moves()):
            undo = self.apply(mv)
            if not self.in_check(1 - self.side):
                result[mv[0]] = mv
            self.restore(undo)
        return result

    def push(self, text):
        """Plays a move given as UCI text; raises ValueError when it is not legal."""
        moves = self.legal_moves()
        if text not in moves:
            raise ValueError("illegal move %s" % text)
        self.apply(moves[text])
        self.history.append(self.key())

    def insufficient_material(self):
        pieces = [p for p in self.squares if p is not None and p.upper() != "K"]
        return len(pieces) == 0 or (len(pieces) == 1 and pieces[0].upper() in "NB")

    def outcome(self):
        """None while the game goes on, else a short text of why it ended."""
        if not self.legal_moves():
            return "checkmate" if self.in_check() else "stalemate"
        if self.halfmove >= 100:
            return "fifty moves"
        if self.history.count(self.history[-1]) >= 3:
            return "repetition"
        if self.insufficient_material():
            return "material"
        return None


def chess960_start(n):
    """The Chess960 start position number n (0..959) as a FEN with file-letter castling rights."""
    row = [None] * 8
    row[(n % 4) * 2 + 1] = "B"
    n //= 4
    row[(n % 4) * 2] = "B"
    n //= 4
    free = [i for i in range(8) if row[i] is None]
    row[free[n % 6]] = "Q"
    n //= 6
    knight_pairs = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]
    free = [i for i in range(8) if row[i] is None]
    a, b = knight_pairs[n]
    row[free[a]] = row[free[b]] = "N"
    free = [i for i in range(8) if row[i] is None]
    row[free[0]], row[free[1]], row[free[2]] = "R", "K", "R"
    white = "".join(row)
    rights = FILES[free[2]].upper() + FILES[free[0]].upper() + FILES[free[2]] + FILES[free[0]]
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1" % (white.lower(), white, rights)


def perft(board, depth):
    if depth == 0:
        return 1
    total = 0
    for mv in board.legal_moves().values():
        undo = board.apply(mv)
        total += perft(board, depth - 1)
        board.restore(undo)
    return total
