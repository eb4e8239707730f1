/* The yardstick of start-up: the least a program can do, linked statically. */
#include <stdio.h>
int main(void) {
  puts("hello");
  return 0;
}
