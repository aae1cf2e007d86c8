/*
 * Answers requests for shareable content off the main thread and builds capture streams.
 * getShareableContent queues a job, the job reads through the Worker's connection, and the result
 * is posted to the run loop, where the completion runs. After construction the Worker is used by
 * those jobs alone, one at a time, so its connection needs no lock. Streams are given the display
 * name, not this connection.
 */
#include "Platform/X11/X11ScreenCaptureService.h"

#include "Platform/X11/X11CaptureStream.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11ContentReader.h"

namespace qm {

// The worker thread's connection, opened on first use and again after the server went away.
struct X11ScreenCaptureService::Worker {
    std::string displayName;
    std::unique_ptr<x11::X11Connection> connection;

    Result<std::shared_ptr<const ShareableContent>> read(bool excludingDesktopWindows, bool onScreenWindowsOnly) {
        if (connection && connection->isBroken()) connection.reset();
        if (!connection) {
            auto opened = x11::X11Connection::open(displayName);
            if (!opened) return opened.error();
            connection = std::move(opened).value();
        }
        auto content = std::make_shared<const ShareableContent>(
            x11::readShareableContent(*connection, excludingDesktopWindows, onScreenWindowsOnly));
        // A connection lost during the read may have left the content incomplete, so it is thrown
        // away and an error returned; the next read opens a new connection.
        if (connection->isBroken()) {
            connection.reset();
            return Error{"The connection to the X11 display was lost."};
        }
        return std::shared_ptr<const ShareableContent>(std::move(content));
    }
};

// worker_ copies displayName_, not the parameter, which has been moved from by then; this relies
// on displayName_ being declared before worker_.
X11ScreenCaptureService::X11ScreenCaptureService(RunLoop& loop, std::string displayName)
    : loop_(loop),
      displayName_(std::move(displayName)),
      worker_(std::make_shared<Worker>(Worker{displayName_, nullptr})),
      queue_(std::make_unique<ThreadSerialQueue>("morvanta.Quillomere.Capture.Content")) {}

// The queue finishes the reads already asked for, so every completion still arrives.
X11ScreenCaptureService::~X11ScreenCaptureService() { queue_.reset(); }

void X11ScreenCaptureService::getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly,
                                                  ShareableContentHandler completion) {
    // The job shares ownership of the Worker but holds the loop by plain pointer, so the run loop
    // must outlive the service and its queued jobs.
    RunLoop* loop = &loop_;
    queue_->async([worker = worker_, loop, excludingDesktopWindows, onScreenWindowsOnly,
                   completion = std::move(completion)] {
        auto result = worker->read(excludingDesktopWindows, onScreenWindowsOnly);
        loop->postFromAnyThread([completion, result = std::move(result)] {
            // An empty completion is accepted, though the content is still read.
            if (!completion) return;
            if (result) {
                completion(result.value(), std::nullopt);
            } else {
                completion(nullptr, result.error());
            }
        });
    });
}

std::shared_ptr<CaptureStream> X11ScreenCaptureService::makeStream(ContentFilter filter,
                                                                   StreamConfiguration configuration,
                                                                   std::weak_ptr<StreamDelegate> delegate) {
    return std::make_shared<X11CaptureStream>(loop_, displayName_, std::move(filter), std::move(configuration),
                                              std::move(delegate));
}

}  // namespace qm
