# A manifest of n entries in the program's own form, entry i of size first + i * step, on standard
# output; with packed set, the bytes its entries take packed (as the program holds a manifest it
# read whole) are written to that file. Used by verified-copy and archive_speed.sh.
BEGIN {
  printf "{\n  \"entries\" : ["
  total = 0
  for (i = 0; i < n; i++) {
    sha = sprintf("%064x", i * 2654435761 % 4294967296)
    path = sprintf("20%02d\\/20%02d-%02d\\/DSC_%06d.JPG", 10 + i % 14, 10 + i % 14, 1 + i % 12, i)
    name = sprintf("DSC_%06d.JPG", i)
    run = sprintf("2019%04d-101500-%08x", i % 10000, i)
    printf "%s\n    {\n      \"camera\" : \"Nikon Z 6\",\n      \"captureDate\" : \"2020-05-03T10:15:00Z\",\n      \"originalName\" : \"%s\",\n      \"path\" : \"%s\",\n      \"runId\" : \"%s\",\n      \"sha256\" : \"%s\",\n      \"size\" : %d\n    }", (i ? "," : ""), name, path, run, sha, first + i * step
    total += 8 + 20 + 1 + 64 + length(path) - 2 + 9 + length(run) + length(name) + 16
  }
  printf "\n  ],\n  \"version\" : 1\n}"
  if (packed != "") print total > packed
}
