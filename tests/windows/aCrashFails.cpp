// Crashes with an access violation. Its test is marked WILL_FAIL: it passes only when the
// crash makes the run fail, which a crash debugger or an exception filter could hide.
int main() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
