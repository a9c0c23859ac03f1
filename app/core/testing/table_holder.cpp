/*
 * Starts the test program again as a child that opens a table, and talks to it over its standard
 * streams. The constructor passes the path in the environment and waits for the word "offen".
 * release() closes the child's input, which ends its read loop and so the process.
 */
#include "app/core/testing/table_holder.h"

#include "platform/testing/child_entry.h"
#include "platform/xbase/table.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

namespace marovelion::testing {

namespace {

// Bounds each single wait, not the whole exchange.
constexpr int kBoundMs = 30000;

}  // namespace

TableHolder::TableHolder(const QString& tablePath) : child_(std::make_unique<QProcess>()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_HELD_TABLE"), tablePath);
    child_->setProcessEnvironment(env);
    child_->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("TableHolder"));
    QByteArray out;
    // Output is collected until the word is complete, since a pipe may deliver it in pieces or
    // after other text.
    while (!out.contains("offen\n")) {
        if (!child_->waitForReadyRead(kBoundMs)) {
            error_ = QString::fromLocal8Bit(child_->readAllStandardError());
            if (error_.isEmpty()) error_ = QStringLiteral("Der haltende Prozess hat die Tabelle nicht geöffnet.");
            return;
        }
        out += child_->readAllStandardOutput();
    }
    open_ = true;
}

TableHolder::~TableHolder() { release(); }

void TableHolder::release() {
    // Makes a second call harmless, such as the destructor's after an explicit release().
    if (!child_) return;
    child_->closeWriteChannel();
    if (!child_->waitForFinished(kBoundMs)) {
        child_->kill();
        child_->waitForFinished(kBoundMs);
    }
    child_.reset();
    open_ = false;
}

}  // namespace marovelion::testing

// The child: holds the table open shared until its standard input closes.
KV_TEST_CHILD_ENTRY(TableHolder) {
    const QString path = qEnvironmentVariable("KV_HELD_TABLE");
    if (path.isEmpty()) {
        std::fprintf(stderr, "KV_HELD_TABLE names no table\n");
        return 2;
    }
    auto opened = platform::xbase::Table::open(path);
    if (!opened.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.message()));
        std::fflush(stderr);
        std::_Exit(2);
    }
    std::printf("offen\n");
    // Output to a pipe is buffered, so without the flush the parent would wait for a word still
    // held here.
    std::fflush(stdout);
    char c;
    // Bytes read are dropped; the loop ends at end of input, which also comes when the parent
    // dies.
    while (std::fread(&c, 1, 1, stdin) == 1) {}
    // _Exit runs no destructors or exit handlers; the system closes the table's file with the
    // process.
    std::_Exit(0);
}
