// Two quicksorts over indices that reach the data only through callbacks.
// Pending ranges are kept on a linked stack of heap nodes, not by recursion.
#include "shell/sdk/byte_utils.h"

namespace shellsdk {
namespace {

class RangeStack {
 public:
  RangeStack() = default;
  RangeStack(const RangeStack&) = delete;
  RangeStack& operator=(const RangeStack&) = delete;
  ~RangeStack() {
    long a, b;
    while (Pop(a, b)) {
    }
  }
  void Push(long first, long last) { mTop = new Node{mTop, first, last}; }
  bool Pop(long& first, long& last) {
    if (!mTop) return false;
    Node* n = mTop;
    first = n->first;
    last = n->last;
    mTop = n->next;
    delete n;
    return true;
  }

 private:
  struct Node {
    Node* next;
    long first;
    long last;
  };
  Node* mTop = nullptr;
};

}  // namespace

void sorter(long count, sorterDelegate* delegate) {
  RangeStack stack;
  long a = 0, last = count - 1;
  for (;;) {
    if (last - a < 5) {
      // Small range: selection sort, the greatest element to the end.
      while (a < last) {
        long b = a;
        for (long j = a + 1; j <= last; ++j)
          if (delegate->less(b, j)) b = j;
        delegate->swap(b, last);
        --last;
      }
      if (!stack.Pop(a, last)) return;
      continue;
    }
    delegate->swap(a, (a + last) / 2);
    long i = a + 1;
    for (long j = a + 1; j <= last; ++j) {
      if (delegate->less(j, a)) {
        if (j > i) delegate->swap(j, i);
        ++i;
      }
    }
    if (i - 1 != a) delegate->swap(a, i - 1);
    stack.Push(i, last);
    last = i - 2;
  }
}

void orderSorter(long first, long end, orderCompare compare, orderSwap swap,
                 sortDirection direction) {
  if (direction == 0) return;
  RangeStack stack;
  for (;;) {
    if (first >= end) {
      if (!stack.Pop(first, end)) return;
      continue;
    }
    long m = (first + end) / 2;  // the pivot's index
    long j = first;              // left scan
    long k = m + 1;              // where the right scan resumes
    auto cmp = [&](long x) { return compare(x, m, direction); };
    bool leftScan = true;
    for (;;) {
      if (leftScan)
        while (j < m && cmp(j) <= 0) ++j;
      leftScan = true;
      long r = k;
      while (r < end && !(cmp(r) < 0)) ++r;
      if (j < m) {
        if (r < end) {
          swap(j, r, direction);
          k = r + 1;
          ++j;
          continue;
        }
        // Nothing smaller is left on the right: carry the element at j to
        // the end of the range; the pivot moves down one place.
        for (long t = j; t < end - 1; ++t) swap(t, t + 1, direction);
        --m;
        k = r;
        if (j < m) {
          if (cmp(j) > 0) {
            leftScan = false;
            continue;
          }
          ++j;
        }
        continue;
      }
      if (r < end) {
        // Nothing greater is left on the left: carry the element at r down
        // to the pivot's place; the pivot moves up one place.
        for (long t = r; t > m; --t) swap(t, t - 1, direction);
        ++m;
        k = r + 1;
        continue;
      }
      break;
    }
    stack.Push(m + 1, end);
    end = m;
  }
}

}  // namespace shellsdk
