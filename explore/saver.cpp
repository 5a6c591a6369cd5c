// The saves of the window and the terminal, each drawn, encoded and written
// on the saver's own thread.
#include "explore/saver.h"

#include <new>
#include <string>
#include <utility>

#include "render/png_file.h"
#include "render/render.h"
#include "render/whole_file.h"

SaveOutcome SavePicture(const SaveRequest& asked, int threads) {
  SaveOutcome outcome;
  outcome.Asked = asked;
  const std::string& folder = asked.Folder;
  // A name of its own each time, never one that something already has: the
  // file is written under a temporary name and given the first free name only
  // once it is whole, so nothing is overwritten, and no link put in the
  // folder meanwhile is followed.
  NewFile file(folder + (folder.ends_with('/') ? "" : "/"));
  if (!file.Made(outcome.Error)) return outcome;
  constexpr int kMostSaves = 100000;
  auto name = [](int n) { return "cgajulia-" + std::to_string(n) + ".png"; };
  PictureRequest request = asked.Picture;
  request.Threads = threads;
  request.Quiet = true;
  try {
    PngPicture picture;
    RenderReport report;
    if (RenderPicture(request, picture, report, outcome.Error)) {
      std::vector<uint8_t> bytes = EncodePng(picture, report.Threads);
      outcome.Saved = file.Finish(bytes, name, kMostSaves, outcome.Path, outcome.Error);
    }
  } catch (const std::bad_alloc&) {
    outcome.Error = "out of memory";
  }
  return outcome;
}

Saver::Saver(int threads, std::function<void()> done)
    : threads_(threads), done_(std::move(done)), worker_([this] { Work(); }) {}

Saver::~Saver() {
  Finish();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void Saver::Add(SaveRequest asked) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(asked));
  }
  wake_.notify_all();
}

std::vector<SaveOutcome> Saver::TakeDone() {
  std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

void Saver::Finish() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return waiting_.empty() && !saving_; });
}

void Saver::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    SaveRequest asked = std::move(waiting_.front());
    waiting_.pop_front();
    saving_ = true;
    lock.unlock();
    SaveOutcome outcome = SavePicture(asked, threads_);
    lock.lock();
    finished_.push_back(std::move(outcome));
    saving_ = false;
    lock.unlock();
    wake_.notify_all();
    done_();
    lock.lock();
  }
}
