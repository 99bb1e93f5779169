// Holds a database file attached until its standard input closes or "quit" arrives.
// Prints "attached" once it holds the file, or "error: <text>".
#include "db/fb/fbapi.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    fb::Connection conn;
    conn.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    try {
        conn.open();
    } catch (const fb::Error& e) {
        std::printf("error: %s\n", e.text().toLocal8Bit().constData());
        std::fflush(stdout);
        return 1;
    }
    std::printf("attached\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    conn.close();
    return 0;
}
