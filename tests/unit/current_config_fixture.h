// Test helper: a fresh character configuration is the current one for each test, and the one
// that was current before comes back afterwards.
#pragma once

#include "config/settings.h"

#include <gtest/gtest.h>

#include <memory>

class with_fresh_config : public ::testing::Test {
protected:
  void SetUp() override {
    saved = vesk_config::current_char_cfg;
    vesk_config::current_char_cfg = config.get();
  }
  void TearDown() override { vesk_config::current_char_cfg = saved; }

  std::unique_ptr<vesk_config> config = vesk_config::make_fresh();
  vesk_config *saved = nullptr;
};
