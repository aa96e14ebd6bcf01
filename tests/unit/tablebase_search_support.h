// The Syzygy test tables switched on for a search test, and off again at its end.
#pragma once

#include <gtest/gtest.h>

#include "search_fixture.h"
#include "tablebase_support.h"
#include "tablebases/tb_scores.h"

struct TablesOn {
  TablesOn() {
    ensure_search_setup();
    ensure_test_tables();
    testing::internal::CaptureStdout();
    syzygy_path_changed(TEST_TABLES);
    testing::internal::GetCapturedStdout();
  }
  ~TablesOn() {
    testing::internal::CaptureStdout();
    syzygy_path_changed("<empty>");
    testing::internal::GetCapturedStdout();
  }
};
