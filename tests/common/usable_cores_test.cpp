#include "common/usable_cores.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

TEST(UsableCores, FollowTheAffinityMask)
{
#ifdef __linux__
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(tess::UsableCores(), 1);
    EXPECT_EQ(tess::ThreadsFor(0), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(tess::UsableCores(), CPU_COUNT(&saved));
#else
    EXPECT_GE(tess::UsableCores(), 1);
#endif
}

TEST(UsableCores, ARequestedCountIsKept)
{
    EXPECT_EQ(tess::ThreadsFor(3), 3);
    EXPECT_EQ(tess::ThreadsFor(1), 1);
    EXPECT_EQ(tess::ThreadsFor(0), tess::UsableCores());
}

} // namespace
