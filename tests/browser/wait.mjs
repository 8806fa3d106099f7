// Waiting for what the page shows: a condition watched until it holds.

export const sleep = ms => new Promise(done => setTimeout(done, ms));

// Polls check (an async function giving a value, falsy while not yet)
// until it gives one; fails with what the last look said.
export async function waitFor(check, what, seconds = 10) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}
