#include <cstdio>

int main()
{
    std::puts("Tessellary: the texture engine is built; the main window is not built yet.");
    return 0;
}
