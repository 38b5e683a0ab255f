// The automap's windows in a real main window: docked in the left column or alone in the frame
// "Quorveth Map", hidden by the frame's close box, and resized (the setting kept) by the size keys.
#include "app/wx/main_window.h"
#include "main_window_fixture.h"
#include "panels/wx/automap_window.h"

TEST(AutomapWindow, DocksUndocksHidesAndResizes) {
  std::string record;
  std::string dir = start_offline_with_recording_browser(&record);

  vesk_mw *window = new vesk_mw("Quorveth", wxPoint(0, 0), wxSize(984, 728));
  window->Show();
  settle(300);
  vesk_automap_window *map = window->panels.automap;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetName(), "main automap");
  EXPECT_EQ(window->panels.map_frame->GetTitle(), "Quorveth Map");

  // Docked and shown by default, with the default cell size of 11.
  EXPECT_EQ(map->GetParent(), window);
  EXPECT_TRUE(map->IsShown());
  EXPECT_FALSE(window->panels.map_frame->IsShown());
  EXPECT_EQ(map->GetSize(), wxSize(18 * 11 + 5, 18 * 11 + 26));
  EXPECT_EQ(map->renderer->GetPosition(), wxPoint(1, 22));

  // Undocked: alone in its frame, whose client area it fills; the left column narrows to the
  // group display's.
  vesk_config::set_automap_docked(0);
  settle(200);
  EXPECT_EQ(map->GetParent(), window->panels.map_frame);
  EXPECT_TRUE(window->panels.map_frame->IsShown());
  EXPECT_EQ(map->GetPosition(), wxPoint(0, 0));
  EXPECT_EQ(window->panels.map_frame->GetClientSize(), map->GetSize());
  EXPECT_EQ(window->panels.main_display->GetPosition().x, VESK_LEFT_COLUMN_SPAN);

  // Control-] and Control-[: the map grows and shrinks by two pixels a cell, the setting follows.
  window->panels.automap_bigger();
  settle(100);
  EXPECT_EQ(vesk_config::get_automap_size(), 13);
  EXPECT_EQ(map->GetSize(), wxSize(18 * 13 + 5, 18 * 13 + 26));
  EXPECT_EQ(window->panels.map_frame->GetClientSize(), map->GetSize());
  window->panels.automap_set_size(6);
  window->panels.automap_smaller();
  EXPECT_EQ(vesk_config::get_automap_size(), 5);

  // The frame's close box turns the map off: the frame and the map are hidden, not destroyed.
  window->panels.map_frame->Close();
  settle(100);
  EXPECT_EQ(vesk_config::get_automap_display(), 0);
  EXPECT_FALSE(window->panels.map_frame->IsShown());
  EXPECT_FALSE(map->IsShown());
  EXPECT_EQ(window->panels.automap, map);
  // On and docked again, it is back in the left column.
  vesk_config::set_automap_docked(1);
  vesk_config::set_automap_display(1);
  settle(200);
  EXPECT_EQ(map->GetParent(), window);
  EXPECT_TRUE(map->IsShown());
  EXPECT_FALSE(window->panels.map_frame->IsShown());
  EXPECT_EQ(window->panels.main_display->GetPosition().x, map->GetSize().GetWidth() + 4);

  window->Destroy();
  settle(100);
  std::string rm = "rm -rf " + dir;
  EXPECT_EQ(system(rm.c_str()), 0);
}
