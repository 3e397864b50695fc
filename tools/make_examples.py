#!/usr/bin/python3
"""Builds the example DBF tables in examples/data with an independent DBF
library (Debian package python3-dbf), so the examples are not written by the
engine they demonstrate. Run from the repository root: /usr/bin/python3 tools/make_examples.py"""
import datetime
import os
import random

import dbf

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'examples', 'data')
CITIES = ['Lisbon', 'Porto', 'Zürich', 'Kraków', 'Göteborg', 'Sevilla', 'Lyon', 'Brno']
NAMES = ['Ana', 'Bruno', 'Clara', 'Dário', 'Eva', 'Filip', 'Greta', 'Hugo', 'Inês', 'Jonas', 'Kasia', 'Lars']


def make(name, spec, dbf_type, rows, codepage='cp1252'):
    path = os.path.join(OUT, name)
    for ext in ('.dbf', '.dbt', '.fpt'):
        if os.path.exists(path + ext):
            os.remove(path + ext)
    table = dbf.Table(path, spec, dbf_type=dbf_type, codepage=codepage)
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    table.close()


def main():
    os.makedirs(OUT, exist_ok=True)
    rnd = random.Random(7)
    # dBase III with a .DBT memo file.
    customers = []
    for i in range(1, 41):
        name = '%s %s' % (NAMES[i % len(NAMES)], chr(65 + i % 26))
        joined = datetime.date(2015, 1, 1) + datetime.timedelta(days=rnd.randrange(3000))
        note = '' if i % 5 else 'Prefers e-mail.\r\nCalls on Mondays, customer since %d.' % joined.year
        customers.append((i, name, CITIES[i % len(CITIES)], joined, round(rnd.uniform(0, 25000), 2), i % 3 != 0, note))
    make('customers', 'ID N(6,0); NAME C(30); CITY C(20); JOINED D; CREDIT N(12,2); ACTIVE L; NOTES M',
         'db3', customers)

    # FoxPro 2 orders for two years, with an .FPT memo: similar tables.
    for year in (2024, 2025):
        orders = []
        for i in range(1, 61):
            day = datetime.date(year, 1, 1) + datetime.timedelta(days=rnd.randrange(360))
            comment = '' if i % 4 else 'Deliver before noon; gate code %d.' % rnd.randrange(1000, 9999)
            orders.append((year * 1000 + i, rnd.randrange(1, 41), day, round(rnd.uniform(5, 900), 2), comment))
        make('orders_%d' % year, 'ORDER_NO N(8,0); CUST_ID N(6,0); ORDERED D; AMOUNT N(10,2); COMMENT M',
             'fp', orders)

    # Visual FoxPro products: integer, currency, date-time, double and memo.
    products = []
    for i in range(1, 26):
        added = datetime.datetime(2023, 3, 1, 8, 30) + datetime.timedelta(hours=rnd.randrange(8000))
        products.append((i, 'SKU-%04d' % (i * 37), round(rnd.uniform(1, 400), 4), added,
                         round(rnd.uniform(0.1, 30), 3), 'Product %d, stocked in %s.' % (i, CITIES[i % 8])))
    make('products', 'ID I; SKU C(12); PRICE Y; ADDED T; WEIGHT B; DESCR M', 'vfp', products)


if __name__ == '__main__':
    main()
