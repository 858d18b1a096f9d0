/*
 * Checks ComputeMenuState, which turns three flags into the menu commands that are enabled. With
 * the first flag false, every command checked is off; save needs all three flags true; and with
 * only the first flag true, the file view and search directories are off while the filter view,
 * export, player and panel stay on.
 */
#include "manager/MenuState.h"

#include <gtest/gtest.h>

TEST(MenuStateTest, NothingButTheAlwaysOnCommandsWithoutDatabase) {
  const MenuState s = ComputeMenuState(false, true, true);
  EXPECT_FALSE(s.save);
  EXPECT_FALSE(s.close);
  EXPECT_FALSE(s.searchDirectories);
  EXPECT_FALSE(s.reSync);
  EXPECT_FALSE(s.exportFiles);
  EXPECT_FALSE(s.fileView);
  EXPECT_FALSE(s.filterView);
  EXPECT_FALSE(s.sortModes);
  EXPECT_FALSE(s.player);
  EXPECT_FALSE(s.panel);
}

TEST(MenuStateTest, SaveOnlyForAModifiedWritableDatabase) {
  EXPECT_TRUE(ComputeMenuState(true, true, true).save);
  EXPECT_FALSE(ComputeMenuState(true, true, false).save);
  EXPECT_FALSE(ComputeMenuState(true, false, true).save);
}

TEST(MenuStateTest, ReadOnlyKeepsFilterViewAndDropsEditing) {
  const MenuState s = ComputeMenuState(true, false, false);
  EXPECT_FALSE(s.fileView);
  EXPECT_FALSE(s.searchDirectories);
  EXPECT_TRUE(s.filterView);
  EXPECT_TRUE(s.close);
  EXPECT_TRUE(s.reSync);
  EXPECT_TRUE(s.exportFiles);
  EXPECT_TRUE(s.sortModes);
  EXPECT_TRUE(s.player);
  EXPECT_TRUE(s.panel);
}
