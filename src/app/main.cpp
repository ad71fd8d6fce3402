#include <QApplication>
#include <QLabel>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QLabel placeholder("Orvane CMS");
  placeholder.show();
  return app.exec();
}
