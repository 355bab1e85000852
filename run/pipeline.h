// Converts the entries of a run ahead of the position the run has reached,
// on worker threads, while the run itself takes the results strictly in list
// order. Web entries are fetched a few at once (a few per host), local ones
// are read and converted a few ahead; what a run no longer wants (an entry
// unticked before the run reached it) is dropped unwritten.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "entry_outputs.h"
#include "host_gate.h"
#include "sources/chain.h"
#include "sources/source.h"
#include "wait/cancellable_wait.h"
#include "write_file.h"

namespace qoril::sources {

// Gives the output of entry `index`, on the worker that reads it. The
// caller owns it and keeps it until it has taken the entry.
using EntryOutputMaker = std::function<EntryOutput*(int index)>;

// How the entries of a run or an import are worked: the workers, their
// look-ahead, the time-out, the retries and the fetcher. The front
// chooses these (RunSettings, LinkImportOptions); the rest of
// PipelineOptions is the run's own.
struct WorkerOptions {
    int threads = 4;      // worker threads; 0: none, Start works on the caller's thread
    int maxWebAhead = 4;  // web entries fetched or waiting to be taken at once
    int maxPerHost = kDefaultPerHost;  // of those, for one host; 0 means no limit
    int maxLocalAhead = 4;             // local entries read or waiting to be taken at once
    int timeoutSeconds = 0;            // a web request's quiet spell; 0: the default
    // A web entry that failed in a way that may pass is fetched again, up
    // to this many times (see SourceBytes); it keeps its place in the list
    // meanwhile, and the waits end when the pipeline does. While it waits
    // it holds neither a worker nor a place in the look-ahead: the entries
    // after it are fetched meanwhile.
    int retries = kDefaultRetries;
    std::chrono::milliseconds retryBase = kDefaultRetryBase;
    WebFetcher fetcher = FetchWithWebLibrary;  // how web entries are fetched
    // The least time between the starts of two requests to one host; 0:
    // none.
    std::chrono::milliseconds hostSpacing{0};
    // The gate every request passes (host_gate.h), shared by the runs of
    // a front that passes the same one, so that its spacing holds from
    // one run to the next. Null: the pipeline makes its own, from
    // maxPerHost and hostSpacing.
    std::shared_ptr<HostGate> hostGate = {};
};

struct PipelineOptions {
    WorkerOptions workers = {};
    // How each text is made.
    ChainOptions chain = {};
    // Told, on the thread that fetches entry `index` (a worker, or the
    // caller's when there are none), of each wait before a retry.
    std::function<void(int index, const RetryNotice& notice)> onRetry = {};
    // Each text streams into the entry's output as it is made.
    EntryOutputMaker output = {};
};

struct EntryResult {
    SourceFault fault;
    // What came of the output (EntryOutput::Opened and Finished).
    WriteFault written;
    // A web page's address after the redirects that led to it; empty when
    // the address asked for answered itself.
    std::string finalAddress;
    // Where the rules ended the text at a zero byte (the page's byte,
    // counted from 1), if they did.
    std::optional<std::uint64_t> endedAtZero;
    // How many characters the output encoding could not hold
    // (TextOutput::Unwritable).
    std::uint64_t unwritable = 0;
};

class Pipeline {
  public:
    // Works on a copy of `sources`; indices are those of the list.
    Pipeline(SourceList sources, PipelineOptions options);
    // Cancels what still runs (a fetch in progress gives up at once) and
    // waits for the workers to end.
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Drops the work of entries before `position` that was never taken, and
    // starts ticked entries from `position` on, within the limits. An
    // entry waiting to be fetched again counts against neither limit (at
    // most maxWebAhead such entries are let off), so calling this again
    // while the caller waits for such an entry starts the ones after it.
    void Prefetch(int position, const std::function<bool(int)>& ticked);

    // Starts entry `index` now if it is not started yet, whatever the
    // limits, and returns what signals its end. Valid until Take(index).
    // Without worker threads the entry is worked here and has ended on
    // return.
    wait::WorkerDone& Start(int index);

    // The result of an entry whose end has been signalled; the pipeline
    // forgets the entry.
    EntryResult Take(int index);

  private:
    struct Job;
    void StartLocked(int index, bool urgent);
    void WorkerLoop();
    void Work(Job& job);
    void DropFinishedLocked(int before);
    // The wait before a retry of `job`, on its worker's thread: the job
    // lets go of its worker and of its place in the look-ahead until the
    // wait ends. False when the pipeline ends first.
    bool PauseForRetry(Job& job, std::chrono::milliseconds delay);
    void ReleaseHostLocked(const Job& job);

    const SourceList sources_;
    const PipelineOptions options_;
    const int threads_;  // workers at work at once; 0: none, Start works
    // The workers' fetcher, through the host gate.
    const WebFetcher fetcher_;
    wait::CancellableWait wait_;
    std::mutex mutex_;
    std::condition_variable workQueued_;        // a worker may take a job, or stop
    std::condition_variable jobEnded_;          // a worker let go of a job
    std::map<int, std::unique_ptr<Job>> jobs_;  // started and not yet taken
    std::deque<Job*> queue_;                    // started, waiting for a worker
    // Web jobs that may still request their host: started, neither
    // finished nor waiting for a retry.
    std::map<std::string, int> perHost_;
    int webHeld_ = 0;
    int localHeld_ = 0;
    int webWaiting_ = 0;  // web jobs held that wait for a retry
    // Workers at work on a job that is not waiting for a retry; at most
    // `threads` take new jobs, and a worker whose job waits lets another
    // one in (a spare thread is started when none is idle).
    int working_ = 0;
    int waiting_ = 0;  // workers asleep in a job's retry wait
    bool stopping_ = false;
    std::vector<std::thread> workers_;  // grows only under mutex_, before stopping_
};

}  // namespace qoril::sources
