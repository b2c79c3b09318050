# The awk one-liner the tool is measured against (five header rows).
NR <= 5 { if (NR == 2) { printf "YY\tMM\tDD\tHH"; for (i = 5; i <= NF; i++) printf "\t%.3f", 0; printf "\n" } else print; next }
{ printf "%d\t%d\t%d\t%d", $1, $2, $3, $4; for (i = 5; i <= NF; i++) { if ($i > 0) printf "\t%.5f", 1 / $i; else printf "\t0" } printf "\n" }
