// Whether the user accepts desktop alerts now, by the state the shell reports
// (SHQueryUserNotificationState). Alerts open only while it says "accepts"; in every state
// in which the user is away or busy they wait in their queues.
#pragma once
#include <cstdint>

// The shell's states, by their numbers.
enum class UserNotificationState : int32_t {
    Unknown = 0,            // the shell could not tell
    NotPresent = 1,         // screen saver, locked, another user's session in front
    Busy = 2,               // a full-screen program or a presentation
    RunningFullScreen = 3,  // a full-screen 3D program (game, video)
    PresentationMode = 4,   // presentation settings are on
    AcceptsNotifications = 5,
    QuietTime = 6,  // the first hour after a new user's first logon
    App = 7,        // a full-screen store app in front
};

// True while alerts may open. A state the shell could not tell, or one added after these,
// lets them open: alerts must never wait for good on a shell that cannot answer.
bool AlertsMayOpen(UserNotificationState nState);
