// A send that could block while its thread holds a store lock stops the
// program in test builds: the UI thread may be waiting for that very lock.
#include <gtest/gtest.h>

#include <thread>

#include "platform/HeadlessUiChannel.h"
#include "platform/Sync.h"

namespace {

TEST(SendUnderLockDeathTest, SendFromAWorkerHoldingACriticalSectionStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        qv::HeadlessUiChannel channel;
        qv::CriticalSection cacheLock;
        std::thread worker([&] {
          qv::CriticalSectionLock lock(cacheLock);
          channel.send(qv::Message(0x413, 0, qv::IntArgs{1032, 0}));
        });
        worker.join();
      },
      "store lock");
}

TEST(SendUnderLockDeathTest, SendOnTheOwnerThreadHoldingACriticalSectionStopsToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        qv::HeadlessUiChannel channel;
        qv::CriticalSection cacheLock;
        qv::CriticalSectionLock lock(cacheLock);
        channel.send(qv::Message(0x413, 0, qv::IntArgs{1032, 0}));
      },
      "store lock");
}

TEST(SendUnderLockDeathTest, SendAfterTheLockIsReleasedGoesThrough) {
  qv::HeadlessUiChannel channel;
  qv::CriticalSection cacheLock;
  { qv::CriticalSectionLock lock(cacheLock); }
  EXPECT_EQ(qv::HeldCriticalSections(), 0);
  EXPECT_EQ(channel.send(qv::Message(0x413, 0, qv::IntArgs{1032, 0})), 0);
}

}  // namespace
