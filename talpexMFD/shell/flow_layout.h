// A layout that places its items left to right and wraps them into rows.
#pragma once

#include <QLayout>
#include <QList>

namespace talpex::shell {

// Owns the items it is given: the destructor takes and deletes every item still held.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 4);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  // Claims no extra space in either direction; its height follows its width through
  // heightForWidth.
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // The largest single item's minimum in each direction plus the margins, enough room for one item
  // per row.
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int place(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
};

}  // namespace talpex::shell
