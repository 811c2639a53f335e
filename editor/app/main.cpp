#include "editor/app/ArvellaApp.h"

int main(int argc, char** argv)
{
    ArvellaApp app(argc, argv);
    return app.run();
}
