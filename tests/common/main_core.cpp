#include "app/core/umisc.h"
#include "common/test_env.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testenv::isolate();
    QCoreApplication app(argc, argv);
    keepCNumericLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
