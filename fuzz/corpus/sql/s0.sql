SELECT "" AS JOB, P.Name AS codeName, SUM(Q.Qty) AS QTY, "A" AS TYPE, SUM(Q.Cost) AS cost, COUNT(Q.Qty) AS ItemCount, P.Link_Phs AS phaseID
FROM "qvex_prd.db" AS Q
  JOIN "PHASE.DB" AS P ON (Phase.Link_Phs = Q.Link_Phs)
WHERE (Q.Qty > 0)
GROUP BY P.Name, P.Link_Phs
ORDER BY P.Name