/*
 * Creates a shared-memory segment that this process and the X server both map, and undoes both
 * mappings on destruction. The object keeps the raw connection pointer, so the connection must
 * outlive it.
 */
#include "Platform/X11/X11ShmSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

std::unique_ptr<X11ShmSegment> X11ShmSegment::create(const X11Connection& connection, std::size_t size) {
    const int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid < 0) return nullptr;
    void* address = shmat(shmid, nullptr, 0);
    // shmat reports failure as -1, not as null.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    xcb_connection_t* c = connection.get();
    const xcb_shm_seg_t seg = connection.generateId();
    const bool attached = succeeded(c, xcb_shm_attach_checked(c, seg, std::uint32_t(shmid), 0));
    // Marked for removal now that both sides hold it, so nothing outlives a crash.
    shmctl(shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        return nullptr;
    }
    return std::unique_ptr<X11ShmSegment>(new X11ShmSegment(c, seg, static_cast<std::uint8_t*>(address), size));
}

X11ShmSegment::~X11ShmSegment() {
    xcb_shm_detach(c_, seg_);
    // Sends the detach now rather than leaving it in the output buffer.
    xcb_flush(c_);
    shmdt(data_);
}

}  // namespace qm::x11
