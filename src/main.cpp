#include <QApplication>

#include "App/QuillomereApp.h"

int main(int argc, char** argv) {
    // The application object outlives the composition root, which run() creates and destroys.
    QApplication application(argc, argv);
    return qm::QuillomereApp::run(application);
}
