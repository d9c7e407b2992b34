#pragma once

// The fixture the window tests share (header only: the window tests link the
// windows, the support library does not).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/files/temp_dir.h"
#include "tests/support/scripted_environment.h"
#include "ui/program_records.h"

namespace lemvo::testing {

// Each test runs in a scratch directory of its own, which is the current
// directory while it runs, with the program's records as a start leaves
// them, no prompt answers left over from another test, and every message box
// answered (and recorded) by `boxes_`. The end clears every prompt script and
// goes back to the previous directory; the scratch directory goes with the
// fixture. A fixture that overrides SetUp or TearDown calls these first.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        ResetProgramRecords();
        ClearModalScripts();
        SetMessageBoxScript(&boxes_);
    }

    void TearDown() override {
        SetMessageBoxScript(nullptr);
        SetOpenFileScript({});
        SetSaveAsScript({});
        SetSavePictureScript({});
        SetSaveReportScript({});
        ClearModalScripts();
        std::filesystem::current_path(previous_);
    }

    // A file of the scratch directory.
    std::string Path(const std::string& name) const { return dir_.File(name); }

    TempDir dir_;
    std::filesystem::path previous_;
    MessageBoxScript boxes_;
};

}  // namespace lemvo::testing
