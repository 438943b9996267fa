#include "foundation/drv_lock.h"

namespace DOCDRV {

bool CLockBlock::Enable(bool on) noexcept {
  if (on == m_Enabled) return true;
  if (on) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) return false;
    m_Lock = MutexLock;
    m_Unlock = MutexUnlock;
    m_Enabled = true;
  } else {
    m_Lock = NoOp;
    m_Unlock = NoOp;
    pthread_mutex_destroy(&m_Mutex);
    m_Enabled = false;
  }
  return true;
}

} // namespace DOCDRV
