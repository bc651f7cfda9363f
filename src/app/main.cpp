// margenes: the article margin report.
#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Margenes de Articulos"));
    // The report window is the program's start; until it is built the program only says so.
    QTextStream(stderr) << QStringLiteral(
        "margenes: la ventana del informe todavía no está disponible en esta versión.\n");
    return 0;
}
