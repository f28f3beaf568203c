/* Built as a 32-bit Windows program and shipped beside Setup: when Wine can start it, it
 * answers with its own exit status, which no failure to start gives. */
int main(void) {
  return 32;
}
