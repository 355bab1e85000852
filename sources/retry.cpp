/*
 * Classifies fetch failures and runs the attempts at one page. FetchWithRetries calls the
 * settings' fetcher in a loop, asks IsTransientFailure after each failure whether to go on, and
 * waits RetryDelay between attempts, through `settings.pause` when given so that the caller can
 * call the wait off. MayPassOnRetry judges a finished source's fault instead, for a later attempt
 * the user asks for.
 */
#include "retry.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "web/fetch.h"

namespace qoril::sources {

bool IsTransientFailure(web::Failure failure, int status) {
    switch (failure) {
        case web::Failure::kCannotConnect:
        case web::Failure::kConnectionBroken:
        case web::Failure::kTimedOut:
            return true;
        case web::Failure::kHttpError:
            return status == 429 || status == 500 || status == 502 || status == 503 ||
                   status == 504;
        default:
            return false;
    }
}

bool MayPassOnRetry(const SourceFault& fault) {
    switch (fault.kind) {
        case SourceFault::kNone:
            return false;
        case SourceFault::kCannotRead:
            return fault.error != ENOENT;
        case SourceFault::kNotFetched:
            switch (fault.web) {
                case web::Failure::kHttpError:
                    return fault.status != 404 && fault.status != 410;
                case web::Failure::kBadAddress:
                case web::Failure::kNotWebAddress:
                case web::Failure::kUnparsableAddress:
                    return false;
                default:
                    return true;
            }
        default:
            return true;
    }
}

std::chrono::milliseconds RetryDelay(int retry, std::chrono::milliseconds base,
                                     int retryAfterSeconds) {
    if (retryAfterSeconds >= 0 && retryAfterSeconds <= kMaxRetryAfterSeconds) {
        return std::chrono::seconds(retryAfterSeconds);
    }
    // Retry is capped at 30 so the shift stays within 64 bits. A negative or too large Retry-After
    // falls to doubling: base 500 ms and retry 2 give 500 × 4 = 2000 ms.
    return base * (std::int64_t{1} << std::min(retry, 30));
}

text::ByteBlock FetchWithRetries(const std::string& url, const FetchSettings& settings,
                                 SourceFault* fault, std::string* contentType) {
    if (contentType != nullptr) contentType->clear();
    web::Failure failure = web::Failure::kOther;
    text::ByteBlock bytes;
    web::FetchInfo last;
    // Without a fetcher no attempt is made: failure stays kOther, the bytes stay empty and the
    // fault reports kNotFetched.
    if (settings.fetcher) {
        wait::BlockingWait ownWait;
        FetchSettings withWait = settings;
        // A BlockingWait of this call's own is lent when the caller gives none, so each attempt
        // gets a wait.
        if (withWait.wait == nullptr) withWait.wait = &ownWait;
        web::FetchInfo info;
        withWait.info = &info;
        for (int retry = 0;; ++retry) {
            failure = web::Failure::kNone;
            // Reset before each attempt, so a status or Retry-After from an earlier try never
            // decides this one's retry.
            info = {};
            bytes = settings.fetcher(url, withWait, &failure, contentType);
            if (settings.info != nullptr) *settings.info = info;
            last = info;
            // Retry counts from 0, so `settings.retries` of 2 allows three attempts, and 0 allows
            // one.
            if (failure == web::Failure::kNone || retry >= settings.retries ||
                !IsTransientFailure(failure, info.status)) {
                break;
            }
            const std::chrono::milliseconds delay =
                RetryDelay(retry, settings.retryBase, info.retryAfterSeconds);
            if (settings.onRetry) {
                settings.onRetry(
                    {retry + 1,
                     settings.retries,
                     delay,
                     {SourceFault::kNotFetched, 0, failure, info.status, info.reason}});
            }
            if (settings.pause) {
                // Called off: the loop ends on the last failure, which the fault then reports.
                if (!settings.pause(delay)) break;
            } else {
                std::this_thread::sleep_for(delay);
            }
        }
    }
    // Built from `last`, so the status and reason are the final attempt's.
    if (fault != nullptr) {
        *fault = failure == web::Failure::kNone
                     ? SourceFault{}
                     : SourceFault{SourceFault::kNotFetched, 0, failure, last.status, last.reason};
    }
    return bytes;
}

}  // namespace qoril::sources
