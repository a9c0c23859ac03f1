#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream(stderr) << "KVFSServ: der Festsetzungsserver ist in diesem Stand noch nicht gebaut.\n";
    return 0;
}
