// The "Add Device" dialog of the work area: searches the LAN when it opens, shows each
// device found as a card with its cloud state and, page by page, its product code and maker,
// and binds a device to the account from an online, unbound card or from a typed id.
// Closing it by its close button after at least one add asks the opener to reload the own
// device list (Esc closes it the plain dialog way).
#pragma once

#include <QDialog>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class FlowLayout;
class camsData;
class getFactoryThread;
class loadingWidget;
class localSearchResultWidget;
class localSearchThread;
class slicedBuild;

namespace Ui {
class adddevice;
}

class adddevice : public QDialog {
  Q_OBJECT
 public:
  adddevice(camsData *data, QWidget *parent);
  ~adddevice() override;

  // For tests.
  Ui::adddevice *form() const { return ui; }
  const QMap<QString, localSearchResultWidget *> &cards() const { return m_cards; }
  bool isSearching() const { return m_loading != nullptr; }
  // The cards of the last search are still being made (a slice at a time).
  bool isBuilding() const;
  // Product pages received since construction, and whether product pages are still due.
  int productPages() const { return m_productPages; }
  bool productsPending() const { return m_productsDue || !m_factory.isNull(); }
  int stateResults() const { return m_stateResults; }

 signals:
  void needUpdataMyDevList();

 private slots:
  void localSearch();
  void onSearchFinished();
  void onStateFinished();
  void onNeedAdd();
  void on_toolButton_clicked();
  void on_toolButton_3_clicked();
  void on_pushButton_clicked();
  bool eventFilter(QObject *target, QEvent *e) override;
  void on_toolButton_4_clicked();
  void onFactoryThreadFinished();
  void RunNextThread();
  void RunFactoryThreadAgain();

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void showAddPage(bool typed);
  void showResults();
  void changPageAdd(const QString &deviceId);
  void changPageAddWrite();
  // Binds one device behind the busy overlay; true on success.
  bool bind(const QString &deviceId, const QString &name);
  // The close button's picture, crossed while the pointer is over it.
  void ctrlShowSet(bool hover);
  // The window's mask from its size.
  void DrawRoundWin();

  QPoint m_dragOffset;
  Ui::adddevice *ui;
  camsData *m_data;
  FlowLayout *m_layout = nullptr;
  QMap<QString, localSearchResultWidget *> m_cards;
  localSearchThread *m_thread;
  loadingWidget *m_loading = nullptr;
  QPointer<slicedBuild> m_build;
  bool m_dragging = false;
  QString m_chosenId;
  bool m_typed = false;
  // Looked up by id: the card may be gone with a new search.
  QPointer<localSearchResultWidget> m_currentCard;
  bool m_added = false;
  bool m_currentOnline = false;
  QStringList m_ids;
  // The product worker held (null when none); a replaced one ends and goes by itself.
  QPointer<getFactoryThread> m_factory;
  bool m_productsDue = false;  // product pages scheduled, worker not made yet
  int m_productPages = 0;
  int m_stateResults = 0;
};
