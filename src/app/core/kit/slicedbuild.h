// Builds many widgets without holding the window: make(i) runs for i = 0 .. count - 1 in
// slices of at most about kSliceMs milliseconds each (at least one item per slice), and the
// event loop runs between two slices, so the window keeps painting and taking input while a
// long list of cards is made. The first slice runs in start() itself: a short list is
// complete when start() returns. make() should show what it adds to a shown layout: else
// the layout shows (and styles) every new widget at once, in one pass of the event loop.
//
// GUI thread only. Deleting the builder (or its parent) stops it where it is; finished()
// comes once, after the last item.
#pragma once

#include <QObject>
#include <functional>

class slicedBuild : public QObject {
  Q_OBJECT
 public:
  // With the layout pass and the paint between two slices, the window pauses for well
  // under 50 ms at a time.
  static constexpr int kSliceMs = 15;

  slicedBuild(int count, std::function<void(int)> make, QObject *parent);
  void start();
  int built() const { return m_next; }
  bool isDone() const { return m_next >= m_count; }

  // Tests: `watch` is called at the end of every slice of every builder with the number of
  // items the slice made, before the event loop runs again; an empty one ends the watch.
  static void watchSlices(std::function<void(const slicedBuild *, int made)> watch);

 signals:
  void finished();

 private:
  void slice();

  int m_count;
  int m_next = 0;
  std::function<void(int)> m_make;
};
