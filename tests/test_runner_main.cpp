#include "test_main.h"

int main(int argc, char **argv)
{
    return folvarin::test::runRegisteredTest(argc, argv);
}
