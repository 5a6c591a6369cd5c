// The explorer's drawer, whose thread draws while the window's goes on: the
// newest job wins, and pictures drawn there are those drawn here. The tsan
// preset runs it under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "explore/explorer.h"
#include "explore/pane_drawer.h"

namespace {

TEST(Drawer, HandsBackTheNewestJobAsDrawnHere) {
  std::mutex mutex;
  std::condition_variable cv;
  int ready = 0;
  PaneDrawer drawer(1, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++ready;
    cv.notify_all();
  });
  Explorer explorer(ExploreState{}, 320, 200);
  DrawPlan plan = explorer.Plan(0);
  ASSERT_TRUE(plan.Julia && plan.Locus);
  JuliaJob job = *plan.Julia;
  for (long generation = 1; generation <= 5; ++generation) {
    job.Generation = generation;
    drawer.Submit(job);
  }
  std::optional<PanePicture> newest;
  std::unique_lock<std::mutex> lock(mutex);
  while (!newest || newest->Generation != 5) {
    cv.wait_for(lock, std::chrono::seconds(1), [&] { return ready > 0; });
    ready = 0;
    lock.unlock();
    if (auto picture = drawer.Take()) newest = std::move(picture);
    lock.lock();
  }
  EXPECT_EQ(newest->Width, 320 * 5 / 8);
  EXPECT_EQ(newest->Rgba, DrawJulia(job, 1).Rgba);
  LocusJob locus = *plan.Locus;
  PaneDrawer locus_drawer(2, [&] {
    std::lock_guard<std::mutex> hold(mutex);
    ++ready;
    cv.notify_all();
  });
  locus_drawer.Submit(locus);
  std::optional<PanePicture> map;
  while (!map) {
    cv.wait_for(lock, std::chrono::seconds(1), [&] { return ready > 0; });
    ready = 0;
    lock.unlock();
    map = locus_drawer.Take();
    lock.lock();
  }
  EXPECT_EQ(map->Rgba, DrawLocus(locus, 1).Rgba);
}

}  // namespace
