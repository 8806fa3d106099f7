#pragma once
// While one of these lives, no new thread can start: each asks for a stack
// larger than any address space, so pthread_create fails with EAGAIN, as it
// does under an address-space or process limit.
#include <pthread.h>

#include <cstddef>

class NoNewThreads {
 public:
  NoNewThreads() {
    pthread_getattr_default_np(&found_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 50);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~NoNewThreads() {
    pthread_setattr_default_np(&found_);
    pthread_attr_destroy(&found_);
  }
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;

 private:
  pthread_attr_t found_;
};
