"""A line per trial, and the tables with the key that replays each failure."""

import time

from .settings import LANDED_FLOOR, MAX_DELAY, MOMENTS


class Report:
    def record(self, group, name, fault, seed, moment, landed, problems, note="", at=None,
               special=None):
        result = dict(group=group, name=name, fault=fault, seed=seed, moment=moment, landed=landed,
                      problems=problems, note=note, at=at, special=special)
        self.results.append(result)
        state = "ok" if not problems else "FAIL"
        print("%-6s %-11s %-6s seed %-4s %-14s %-8s %-4s %s" %
              (group, name, fault, seed, moment,
               {True: "landed", False: "missed", None: ""}[landed], state, note), flush=True)
        for problem in problems:
            print("    " + problem, flush=True)

    def summary(self, began):
        print("\n%-6s %-11s %-6s %7s %7s %9s" % ("group", "job", "fault", "trials", "landed",
                                                 "failures"))
        order = {"job": 0, "pair": 1, "other": 2}
        keys = []
        for r in self.results:
            key = (r["group"], r["name"], r["fault"])
            if key not in keys:
                keys.append(key)
        keys.sort(key=lambda k: order[k[0]])
        short = []
        for key in keys:
            rows = [r for r in self.results if (r["group"], r["name"], r["fault"]) == key]
            failed = sum(1 for r in rows if r["problems"])
            counted = [r for r in rows if r["landed"] is not None]
            landed = sum(1 for r in counted if r["landed"])
            shown = "%d" % landed if counted else "-"
            flag = ""
            if counted and landed < LANDED_FLOOR * len(counted):
                flag = "  fewer than 80 % landed"
                short.append(key)
            print("%-6s %-11s %-6s %7d %7s %9d%s" % (key + (len(rows), shown, failed, flag)))
        timed = [r for r in self.results if r.get("at") and r["landed"] is not None]
        if timed:
            print("\n%-28s %7s %7s %9s" % ("faults landing at", "trials", "landed", "failures"))
            for at in MOMENTS:
                rows = [r for r in timed if r["at"] == at]
                if rows:
                    print("%-28s %7d %7d %9d" % (
                        {"line": "a line", "delay": "a line + 0-%d ms" % (MAX_DELAY * 1000),
                         "file": "a temporary or partial file"}[at],
                        len(rows), sum(1 for r in rows if r["landed"]),
                        sum(1 for r in rows if r["problems"])))
        failed = [r for r in self.results if r["problems"]]
        tried = [r for r in self.results if r["landed"] is not None]
        landed = sum(1 for r in tried if r["landed"])
        if failed:
            print("\nfailures (replay with --replay KEY%s):" %
                  (" --when '%s'" % self.args.when if self.args.when else ""))
            for r in failed:
                if r["seed"] == "-":
                    key = "(clean %s %s)" % (r["group"], r["name"])
                elif r["group"] == "pair":
                    key = "pair:%s:%s" % (r["name"], r["seed"])
                elif r["group"] == "other":
                    name = r.get("special") or (
                        "ulimit" if r["fault"].startswith("-n") else r["fault"])
                    key = "special:%s:%s" % (name, r["seed"])
                    if r.get("at"):
                        key += ":" + r["at"]
                else:
                    key = "%s:%s:%s:%s" % (r["name"], r["fault"], r["seed"], r["at"])
                print("  %-24s %-12s %s" % (key, r["moment"], r["problems"][0]))
        print("\n%d trials, %d failed; %d of %d faults landed (%.0f %%)%s; %.0f s in all" %
              (len(self.results), len(failed), landed, len(tried),
               100.0 * landed / len(tried) if tried else 100.0,
               "" if not short else ", fewer than 80 % in " + ", ".join(
                   "%s %s" % (k[1], k[2]) for k in short), time.monotonic() - began))
        return not failed
