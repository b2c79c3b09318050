/* The straightforward C program that the tool is measured against: fgets and
 * fputs for the header lines, fscanf and fprintf for every field.
 *
 *   naive_inverse INPUT OUTPUT [HEADROWS] [COLUMNS]
 *
 * HEADROWS defaults to 5; without COLUMNS the fields of the second line
 * after its four date fields are counted.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    char line[2000];
    int yy, mm, dd, hh, row, c, columns = -4;
    double value;
    if (argc < 3)
        return 1;
    FILE* in = fopen(argv[1], "r");
    FILE* out = fopen(argv[2], "w");
    int headrows = argc > 3 ? atoi(argv[3]) : 5;
    if (in == NULL || out == NULL)
        return 2;
    if (argc > 4) {
        columns = atoi(argv[4]);
    } else {
        if (fgets(line, sizeof line, in) == NULL || fgets(line, sizeof line, in) == NULL)
            return 2;
        for (char* field = strtok(line, " \t\r\n"); field != NULL; field = strtok(NULL, " \t\r\n"))
            ++columns;
        rewind(in);
    }
    for (row = 1; row <= headrows; ++row) {
        if (fgets(line, sizeof line, in) == NULL)
            return 0;
        if (row != 2) {
            fputs(line, out);
            continue;
        }
        fprintf(out, "YY\tMM\tDD\tHH");
        for (c = 1; c <= columns; ++c)
            fprintf(out, "\t%.3lf", 0.0);
        fprintf(out, "\n");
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
