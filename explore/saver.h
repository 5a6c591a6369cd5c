// The window's and the terminal's saves: the pictures that S and W ask for
// (Explorer::TakeSaves), drawn, encoded and written on a thread of their own,
// one after another in the order asked, so that the front end's events go on
// meanwhile. `done` is called from that thread, holding none of its locks,
// when a save is done:
//
//   Saver saver(threads, [] { /* wake the front end */ });
//   for (SaveRequest& asked : explorer.TakeSaves()) saver.Add(std::move(asked));
//   for (const SaveOutcome& outcome : saver.TakeDone()) explorer.SaveDone(outcome);
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "explore/explorer.h"

// Draws asked's picture on threads threads and writes it under the first name
// cgajulia-N.png that nothing in its folder has; the outcome says which, or why not.
SaveOutcome SavePicture(const SaveRequest& asked, int threads);

class Saver {
 public:
  Saver(int threads, std::function<void()> done);
  // Finishes the saves asked for first: a picture asked for is not lost.
  ~Saver();
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // Returns at once; the save waits its turn behind any before it.
  void Add(SaveRequest asked);
  // The saves done since the last call, in order.
  std::vector<SaveOutcome> TakeDone();
  // Waits until every save asked for is done.
  void Finish();

 private:
  void Work();

  int threads_;
  std::function<void()> done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SaveRequest> waiting_;
  bool saving_ = false;
  std::vector<SaveOutcome> finished_;
  bool closing_ = false;
  std::thread worker_;
};
