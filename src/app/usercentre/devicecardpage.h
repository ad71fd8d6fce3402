// What the user centre's device pages share (My Device, My collection, Share to me): one
// cloud device list of a kind fetched ten records a page by a getDeviceListThread behind
// the busy overlay, one card per device in a flowing grid, the next page when the view is
// scrolled to within 10 pixels of its end (a first page that does not fill the view is all
// that shows until the next load).
//
// Each card holds one use of its orvaDevice, taken here with camsData::getDevice when the
// card is built and released by the card's destructor. GUI thread only; the pager's run()
// is the only other thread, and its members are read here only after its finished().
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "orva/cloud.h"

class FlowLayout;
class QScrollArea;
class camsData;
class getDeviceListThread;
class orvaDevice;

class deviceCardPage : public QWidget {
  Q_OBJECT
 public:
  ~deviceCardPage() override;

  // The list kind ("get_type") of the page.
  int listKind() const { return m_getType; }
  getDeviceListThread *pager() const { return listThread; }
  FlowLayout *cardLayout() const { return flowLayout; }
  // The cards in the grid, in their order.
  QList<QWidget *> cardWidgets() const;
  // Pages asked for since the page was built (for tests).
  int pageRequests() const { return m_requests; }
  bool isFetching() const { return m_fetching; }

 public slots:
  // A load from page 1 (a new pager; the cards shown stay until its first page arrives
  // when clearBeforeFill is set).
  void loadData();

 protected:
  deviceCardPage(int getType, QWidget *parent);
  // After setupUi: the form's scroll area and its contents widget.
  void attach(QScrollArea *area, QWidget *contents);

  // Whether a record gets a card (every record unless a page filters).
  virtual bool accepts(const DevInf &record) const;
  // Builds the card of a device (the use taken for it goes with the card) and keeps it in
  // the page's boxList.
  virtual QWidget *makeCard(orvaDevice *device, QWidget *parent) = 0;
  // A load begins: the page's boxList is emptied (the cards stay on screen).
  virtual void clearBoxList() = 0;

  // Fetches the next page behind the busy overlay.
  void updateData();
  // Takes every card out of the grid (each deleted later, dropping its device use).
  void removeAllCards();
  // Takes one card out of the grid without a reload; the pager's counts stay.
  void removeCard(QWidget *card);

  void showEvent(QShowEvent *event) override;

  getDeviceListThread *listThread = nullptr;
  bool firstShown = false;
  bool clearBeforeFill = false;
  FlowLayout *flowLayout = nullptr;
  camsData *m_data;

 protected slots:
  void onScrollAreaValueChange(int value);
  void onThreadFinished();

 private:
  int m_getType;
  QScrollArea *m_area = nullptr;
  QWidget *m_contents = nullptr;
  bool m_fetching = false;
  int m_requests = 0;
};
