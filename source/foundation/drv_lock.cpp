/*
 * Switches the lock between a recursive pthread mutex and no-ops by swapping the two function
 * pointers that Lock and Unlock call.
 */
#include "foundation/drv_lock.h"

namespace DOCDRV {

int CLockBlock::Enable(bool on) noexcept {
  if (on == m_Enabled) return 0;
  if (on) {
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) return rc;
    rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0) rc = pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) return rc;
    m_Lock = MutexLock;
    m_Unlock = MutexUnlock;
    m_Enabled = true;
  } else {
    m_Lock = NoOp;
    m_Unlock = NoOp;
    // No thread may hold the lock here: POSIX leaves destroying a locked mutex undefined.
    pthread_mutex_destroy(&m_Mutex);
    m_Enabled = false;
  }
  return 0;
}

} // namespace DOCDRV
