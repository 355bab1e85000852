#include "pipeline.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "decode/decode.h"
#include "web/fetch.h"
#include "web/url.h"

namespace qoril::sources {

struct Pipeline::Job {
    int index = 0;
    bool web = false;
    std::string host;
    wait::WorkerDone done;
    EntryResult result;
    bool finished = false;  // the worker no longer touches the job
};

namespace {

// The fetcher of a pipeline: every attempt through the front's gate, or
// through one of the pipeline's own, so that the limit on requests to one
// host holds even for an entry that Start begins beyond the look-ahead's
// limits.
WebFetcher PipelineFetcher(const WorkerOptions& workers) {
    std::shared_ptr<HostGate> gate = workers.hostGate;
    if (!gate) gate = std::make_shared<HostGate>(workers.maxPerHost, workers.hostSpacing);
    return GatedFetcher(workers.fetcher, std::move(gate));
}

}  // namespace

Pipeline::Pipeline(SourceList sources, PipelineOptions options)
    : sources_(std::move(sources)),
      options_(std::move(options)),
      threads_(std::max(0, options_.workers.threads)),
      fetcher_(PipelineFetcher(options_.workers)) {
    workers_.reserve(static_cast<std::size_t>(threads_));
    for (int i = 0; i < threads_; ++i)
        workers_.emplace_back([this] { WorkerLoop(); });
}

Pipeline::~Pipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wait_.Cancel();
    workQueued_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void Pipeline::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        workQueued_.wait(lock,
                         [this] { return stopping_ || (!queue_.empty() && working_ < threads_); });
        if (stopping_) return;
        Job* job = queue_.front();
        queue_.pop_front();
        ++working_;
        lock.unlock();
        Work(*job);
        lock.lock();
        --working_;
        // A place came free: a worker idle for lack of one may go on.
        if (!queue_.empty()) workQueued_.notify_one();
    }
}

bool Pipeline::PauseForRetry(Job& job, std::chrono::milliseconds delay) {
    // Without workers the caller's thread waits; a wait of nothing (the
    // host gate asking whether to go on) lets nothing go.
    if (threads_ == 0 || delay <= std::chrono::milliseconds(0)) return wait_.Pause(delay);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --working_;
        ++waiting_;
        if (job.web) {
            ++webWaiting_;
            ReleaseHostLocked(job);
        }
        // The thread sleeps here; when no other is idle, a spare one takes
        // its place, so that the entries after this one are worked
        // meanwhile. There are at most as many spares as jobs waiting.
        const int idle = static_cast<int>(workers_.size()) - working_ - waiting_;
        if (idle <= 0 && !stopping_) workers_.emplace_back([this] { WorkerLoop(); });
        if (!queue_.empty()) workQueued_.notify_one();
    }
    const bool whole = wait_.Pause(delay);
    std::lock_guard<std::mutex> lock(mutex_);
    // The retry goes at once, even past `threads` workers at work: the run
    // may be waiting for it. No new job starts until the count is back
    // under the limit.
    ++working_;
    --waiting_;
    if (job.web) {
        --webWaiting_;
        ++perHost_[job.host];
    }
    return whole;
}

void Pipeline::ReleaseHostLocked(const Job& job) {
    const auto it = perHost_.find(job.host);
    if (it != perHost_.end() && --it->second <= 0) perHost_.erase(it);
}

void Pipeline::Work(Job& job) {
    FetchSettings settings{options_.workers.timeoutSeconds, &wait_, fetcher_};
    settings.retries = options_.workers.retries;
    settings.retryBase = options_.workers.retryBase;
    settings.pause = [this, &job](std::chrono::milliseconds delay) {
        return PauseForRetry(job, delay);
    };
    if (options_.onRetry) {
        settings.onRetry = [this, &job](const RetryNotice& notice) {
            options_.onRetry(job.index, notice);
        };
    }
    web::FetchInfo info;
    settings.info = &info;
    EntryResult result;
    const Source& source = sources_[static_cast<std::size_t>(job.index)];
    EntryOutput* output = nullptr;
    try {
        output = options_.output(job.index);
        result.written = output->Opened();
        if (!result.written) {
            result.fault = StreamSourceText(source, settings, *output, options_.chain);
            result.written = output->Finished(!result.fault);
            result.endedAtZero = output->endedAtZero;
            result.unwritable = output->unwritable;
        } else {
            output->Finished(false);
        }
    } catch (const std::bad_alloc&) {
        // Memory that runs out for one entry fails that entry; the run, and
        // the other workers, go on.
        if (output != nullptr) output->Finished(false);
        if (source.IsWeb()) {
            result.fault = {SourceFault::kNotFetched, 0, web::Failure::kOutOfMemory};
        } else {
            result.fault = {SourceFault::kOutOfMemory};
        }
    }
    result.finalAddress = std::move(info.finalUrl);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job.result = std::move(result);
    }
    job.done.Signal();
    std::lock_guard<std::mutex> lock(mutex_);
    if (job.web) ReleaseHostLocked(job);
    job.finished = true;
    jobEnded_.notify_all();
}

void Pipeline::StartLocked(int index, bool urgent) {
    auto job = std::make_unique<Job>();
    job->index = index;
    const Source& source = sources_[static_cast<std::size_t>(index)];
    job->web = source.IsWeb();
    if (job->web) {
        job->host = web::GetUrlHost(source.location, false);
        ++webHeld_;
        ++perHost_[job->host];
    } else {
        ++localHeld_;
    }
    Job* raw = job.get();
    jobs_.emplace(index, std::move(job));
    if (urgent) {
        queue_.push_front(raw);
    } else {
        queue_.push_back(raw);
    }
    workQueued_.notify_one();
}

void Pipeline::DropFinishedLocked(int before) {
    for (auto it = jobs_.begin(); it != jobs_.end() && it->first < before;) {
        Job& job = *it->second;
        const auto queued = std::find(queue_.begin(), queue_.end(), &job);
        if (queued != queue_.end()) {
            queue_.erase(queued);  // never started: nothing to wait for
            if (job.web) ReleaseHostLocked(job);
        } else if (!job.finished) {
            ++it;  // still running; dropped once it ends
            continue;
        }
        if (job.web) {
            --webHeld_;
        } else {
            --localHeld_;
        }
        it = jobs_.erase(it);
    }
}

void Pipeline::Prefetch(int position, const std::function<bool(int)>& ticked) {
    std::lock_guard<std::mutex> lock(mutex_);
    DropFinishedLocked(position);
    if (workers_.empty()) return;  // nothing is worked ahead of Start
    const int count = static_cast<int>(sources_.size());
    // Entries far ahead would wait in memory for long; the look-ahead is
    // bounded so that a run over many unticked entries stays linear.
    const int scanEnd = std::min(count, position + 256);
    // Entries waiting for a retry hold no place, up to as many as the
    // look-ahead itself: past that, a run whose pages all wait holds no
    // more than twice its look-ahead.
    const int maxWebAhead = options_.workers.maxWebAhead;
    const int letOff = std::min(webWaiting_, maxWebAhead);
    for (int index = position; index < scanEnd; ++index) {
        const bool webFull = webHeld_ - letOff >= maxWebAhead;
        const bool localFull = localHeld_ >= options_.workers.maxLocalAhead;
        if (webFull && localFull) break;
        if (jobs_.count(index) != 0 || !ticked(index)) continue;
        const Source& source = sources_[static_cast<std::size_t>(index)];
        if (source.IsWeb()) {
            if (webFull) continue;
            if (options_.workers.maxPerHost > 0) {
                const auto held = perHost_.find(web::GetUrlHost(source.location, false));
                if (held != perHost_.end() && held->second >= options_.workers.maxPerHost) continue;
            }
        } else if (localFull) {
            continue;
        }
        StartLocked(index, false);
    }
}

wait::WorkerDone& Pipeline::Start(int index) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = jobs_.find(index);
    if (it == jobs_.end() && workers_.empty()) {
        StartLocked(index, true);
        Job& job = *jobs_.at(index);
        queue_.pop_front();  // worked right here
        lock.unlock();
        Work(job);
        return job.done;
    }
    if (it == jobs_.end()) {
        StartLocked(index, true);
        it = jobs_.find(index);
    } else if (const auto queued = std::find(queue_.begin(), queue_.end(), it->second.get());
               queued != queue_.end() && queued != queue_.begin()) {
        // The run waits for this one: it goes first.
        queue_.erase(queued);
        queue_.push_front(it->second.get());
    }
    return it->second->done;
}

EntryResult Pipeline::Take(int index) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = jobs_.find(index);
    if (it == jobs_.end()) return {};
    Job& job = *it->second;
    // Signalled means the result is in; the worker lets go of the job a
    // moment later.
    jobEnded_.wait(lock, [&] { return job.finished; });
    EntryResult result = std::move(job.result);
    if (job.web) {
        --webHeld_;
    } else {
        --localHeld_;
    }
    jobs_.erase(it);
    return result;
}

}  // namespace qoril::sources
