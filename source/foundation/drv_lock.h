#pragma once

#include <pthread.h>

namespace DOCDRV {

// The engine object's optional recursive lock. It is off by default (lock
// and unlock do nothing); EnableMutex switches it on so that imports running
// on several threads can share one document object. Parts of the engine that
// change shared state (the error log, for one) hold a pointer to it.
class CLockBlock {
 public:
  CLockBlock() noexcept = default;
  CLockBlock(const CLockBlock&) = delete;
  CLockBlock& operator=(const CLockBlock&) = delete;
  ~CLockBlock() { Enable(false); }

  // Switches the recursive mutex on or off. Returns 0, or the POSIX error
  // of a mutex that could not be created (the lock then stays off).
  int Enable(bool on) noexcept;
  bool IsEnabled() const noexcept { return m_Enabled; }

  void Lock() noexcept { m_Lock(this); }
  void Unlock() noexcept { m_Unlock(this); }

 private:
  static void NoOp(CLockBlock*) noexcept {}
  static void MutexLock(CLockBlock* self) noexcept { pthread_mutex_lock(&self->m_Mutex); }
  static void MutexUnlock(CLockBlock* self) noexcept { pthread_mutex_unlock(&self->m_Mutex); }

  pthread_mutex_t m_Mutex{};
  bool m_Enabled{false};
  void (*m_Lock)(CLockBlock*) noexcept = NoOp;
  void (*m_Unlock)(CLockBlock*) noexcept = NoOp;
};

// Holds a lock block's lock for one scope; a null block means no lock.
class CLockGuard {
 public:
  explicit CLockGuard(CLockBlock* block) noexcept : m_Block(block) {
    if (m_Block) m_Block->Lock();
  }
  ~CLockGuard() {
    if (m_Block) m_Block->Unlock();
  }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

 private:
  CLockBlock* m_Block;
};

} // namespace DOCDRV
