#pragma once
// A virtual cell installed for each test, with the reader's options pointed
// at its host and a queue of their own.
#include <gtest/gtest.h>

#include <memory>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/FormFile.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"

class AuthoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = OrvaForm::InstallVirtualCell();
    options_.host = std::make_shared<OrvaForm::VirtualHost>(sim_->cell);
    options_.queue = OrvaForm::Create<OrvaForm::CMessageQueue>();
  }
  void TearDown() override {
    sim_->pump->RunUntilIdle();
    OrvaForm::UninstallVirtualCell();
  }

  std::shared_ptr<OrvaForm::VirtualCellInstallation> sim_;
  OrvaForm::FormFileOptions options_;
};
