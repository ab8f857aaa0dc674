/* The floor of bench/startup_bench.cpp: a C program that starts and ends. */
int main(void) { return 0; }
