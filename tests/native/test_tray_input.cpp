// The tray icon's events as the shell sends them, in the orders it sends them: the mouse
// keeps its meaning with the version-4 notifications (one menu for a right click, nothing
// for a single click, the window once for a double click), and the keyboard gets its own.
#include <gtest/gtest.h>

#include <vector>

#include "logic/status/TrayInput.h"

namespace {

constexpr uint32_t kLeftDown = 0x0201;
constexpr uint32_t kLeftUp = 0x0202;
constexpr uint32_t kRightDown = 0x0204;
constexpr uint32_t kMouseMove = 0x0200;

struct Sequence {
    const char* pszName;
    bool bVersion4;
    std::vector<uint32_t> events;
    int nWindowShows;
    int nMenus;
    bool bAtAnchor;  // where the menu opens
};

const Sequence kSequences[] = {
    {"single click, version 4", true, {kLeftDown, kLeftUp, kTraySelect}, 0, 0, false},
    {"double click, version 4",
     true,
     {kLeftDown, kLeftUp, kTraySelect, kTrayLeftDoubleClick, kLeftUp, kTraySelect},
     1,
     0,
     false},
    {"right click, version 4", true, {kRightDown, kTrayRightButtonUp, kTrayContextMenu}, 0, 1, true},
    {"Enter or Space, version 4", true, {kTrayKeySelect}, 1, 0, false},
    {"Shift+F10 or the menu key, version 4", true, {kTrayContextMenu}, 0, 1, true},
    {"pointer passing over", true, {kMouseMove, kMouseMove}, 0, 0, false},
    // A shell that refused version 4 sends the button messages only.
    {"single click, old shell", false, {kLeftDown, kLeftUp}, 0, 0, false},
    {"double click, old shell", false, {kLeftDown, kLeftUp, kTrayLeftDoubleClick, kLeftUp}, 1, 0, false},
    {"right click, old shell", false, {kRightDown, kTrayRightButtonUp}, 0, 1, false},
};

TEST(TrayInputTest, EachSequenceShowsTheWindowOrOpensTheMenuAsOften)
{
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.pszName);
        int nShows = 0;
        int nMenus = 0;
        for (uint32_t nEvent : sequence.events) {
            const TrayResponse response = RespondToTray(nEvent, sequence.bVersion4);
            if (response.nAction == TrayAction::ShowStatusWindow)
                ++nShows;
            if (response.nAction == TrayAction::OpenMenu) {
                ++nMenus;
                EXPECT_EQ(response.bAtAnchor, sequence.bAtAnchor);
            }
        }
        EXPECT_EQ(nShows, sequence.nWindowShows);
        EXPECT_EQ(nMenus, sequence.nMenus);
    }
}

}  // namespace
