// When a burst's changes are shown: after the burst, or every 100 ms while it lasts.
#include <gtest/gtest.h>

#include "logic/status/BurstPacer.h"

namespace {

TEST(BurstPacer, ShowsAfterTheBurstOrEveryHundredMillisecondsDuringIt)
{
    CBurstPacer pacer;
    EXPECT_TRUE(pacer.ShowNow(true, 0)) << "nothing waits to be shown";

    pacer.OnChange(1000);
    pacer.OnChange(1090);  // a later change of the same burst keeps the first one's time
    EXPECT_FALSE(pacer.ShowNow(true, 1099));
    EXPECT_TRUE(pacer.ShowNow(false, 1001)) << "the burst is over";
    EXPECT_TRUE(pacer.ShowNow(true, 1100)) << "a long flood shows its progress";

    pacer.OnShown();
    pacer.OnChange(5000);
    EXPECT_FALSE(pacer.ShowNow(true, 5050));
    EXPECT_TRUE(pacer.ShowNow(true, 5100));
}

}  // namespace
