/*
 * Maps the shell's state to yes or no; the default branch lets Unknown, AcceptsNotifications and
 * any number outside the listed states open alerts.
 */
#include "logic/alerts/UserNotificationState.h"

bool AlertsMayOpen(UserNotificationState nState)
{
    switch (nState) {
    case UserNotificationState::NotPresent:
    case UserNotificationState::Busy:
    case UserNotificationState::RunningFullScreen:
    case UserNotificationState::PresentationMode:
    case UserNotificationState::QuietTime:
    case UserNotificationState::App:
        return false;
    default:
        return true;
    }
}
