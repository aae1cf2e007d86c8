/*
 * Turns the completion-handler calls of the capture service and its streams into awaiters for
 * coroutines. Each function wraps one call in a lambda and gives it to awaitCallback, whose done
 * callback carries the outcome back to the awaiting code. The stream calls pass their Status
 * through unchanged, while the content query first folds its pointer and optional error into one
 * Result.
 */
#pragma once

#include <memory>

#include "Platform/ScreenCaptureService.h"
#include "Runtime/Task.h"

namespace qm {

namespace ScreenCaptureAsyncError {
inline Error missingShareableContent() { return Error{"ScreenCaptureKit did not return any shareable content."}; }
}  // namespace ScreenCaptureAsyncError

using ShareableContentResult = Result<std::shared_ptr<const ShareableContent>>;

// Awaitable forms of the service's completion calls; each resumes exactly once on the main loop.
inline CallbackAwaiter<ShareableContentResult> tesselableContent(ScreenCaptureService& service,
                                                                 bool excludingDesktopWindows,
                                                                 bool onScreenWindowsOnly) {
    // The service is captured by reference, unlike the streams below, so it has to outlive the
    // query.
    return awaitCallback<ShareableContentResult>(
        [&service, excludingDesktopWindows, onScreenWindowsOnly](std::function<void(ShareableContentResult)> done) {
            service.getShareableContent(
                excludingDesktopWindows, onScreenWindowsOnly,
                [done](std::shared_ptr<const ShareableContent> content, std::optional<Error> error) {
                    if (error) return done(ShareableContentResult(*error));
                    // Reached only without an error; turning null content into an error here means
                    // that a successful result holds a real pointer.
                    if (!content) return done(ShareableContentResult(ScreenCaptureAsyncError::missingShareableContent()));
                    done(ShareableContentResult(std::move(content)));
                });
        });
}

inline CallbackAwaiter<Status> tesselStart(std::shared_ptr<CaptureStream> stream) {
    return awaitCallback<Status>([stream](std::function<void(Status)> done) { stream->startCapture(done); });
}

inline CallbackAwaiter<Status> tesselStop(std::shared_ptr<CaptureStream> stream) {
    return awaitCallback<Status>([stream](std::function<void(Status)> done) { stream->stopCapture(done); });
}

inline CallbackAwaiter<Status> tesselUpdateConfiguration(std::shared_ptr<CaptureStream> stream,
                                                         StreamConfiguration configuration) {
    // Stream and configuration are captured by value, so the lambda does not depend on the
    // caller's variables.
    return awaitCallback<Status>([stream, configuration](std::function<void(Status)> done) {
        stream->updateConfiguration(configuration, done);
    });
}

inline CallbackAwaiter<Status> tesselUpdateContentFilter(std::shared_ptr<CaptureStream> stream, ContentFilter filter) {
    return awaitCallback<Status>(
        [stream, filter](std::function<void(Status)> done) { stream->updateContentFilter(filter, done); });
}

}  // namespace qm
