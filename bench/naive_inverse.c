/* The straightforward C program that the tool is measured against: fgets and
 * fputs for the header lines, fscanf and fprintf for every field.
 *
 *   naive_inverse INPUT OUTPUT COLUMNS            (five header rows)
 */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    char line[2000];
    int yy, mm, dd, hh, row, c;
    double value;
    if (argc < 4)
        return 1;
    FILE* in = fopen(argv[1], "r");
    FILE* out = fopen(argv[2], "w");
    int columns = atoi(argv[3]);
    if (in == NULL || out == NULL)
        return 2;
    for (row = 1; row <= 5; ++row) {
        if (row == 2) {
            fgets(line, sizeof line, in);
            fprintf(out, "YY\tMM\tDD\tHH");
            for (c = 1; c <= columns; ++c)
                fprintf(out, "\t%.3lf", 0.0);
            fprintf(out, "\n");
            continue;
        }
        if (fgets(line, sizeof line, in) == NULL)
            return 0;
        fputs(line, out);
    }
    while (fscanf(in, "%d%d%d%d", &yy, &mm, &dd, &hh) == 4) {
        fprintf(out, "%d\t%d\t%d\t%d", yy, mm, dd, hh);
        for (c = 1; c <= columns; ++c) {
            if (fscanf(in, "%lf", &value) != 1)
                break;
            if (value > 0)
                fprintf(out, "\t%.5lf", 1 / value);
            else
                fprintf(out, "\t0");
        }
        fprintf(out, "\n");
        fgets(line, sizeof line, in);
    }
    fclose(in);
    return fclose(out) == 0 ? 0 : 1;
}
